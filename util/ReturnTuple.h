// Result holders that a caller creates, passes into a routine (which cannot
// return a value) and reads once the routine has ended. One to seven values;
// a new holder has every value at its type's default (false, 0, null). The
// holder carries no flag of its own.
#pragma once

template <class... T> class ReturnTuple;

template <class T0> class ReturnTuple<T0>
{
public:
    T0 value_0{};
};

template <class T0, class T1> class ReturnTuple<T0, T1>
{
public:
    T0 value_0{};
    T1 value_1{};
};

template <class T0, class T1, class T2> class ReturnTuple<T0, T1, T2>
{
public:
    T0 value_0{};
    T1 value_1{};
    T2 value_2{};
};

template <class T0, class T1, class T2, class T3> class ReturnTuple<T0, T1, T2, T3>
{
public:
    T0 value_0{};
    T1 value_1{};
    T2 value_2{};
    T3 value_3{};
};

template <class T0, class T1, class T2, class T3, class T4> class ReturnTuple<T0, T1, T2, T3, T4>
{
public:
    T0 value_0{};
    T1 value_1{};
    T2 value_2{};
    T3 value_3{};
    T4 value_4{};
};

template <class T0, class T1, class T2, class T3, class T4, class T5>
class ReturnTuple<T0, T1, T2, T3, T4, T5>
{
public:
    T0 value_0{};
    T1 value_1{};
    T2 value_2{};
    T3 value_3{};
    T4 value_4{};
    T5 value_5{};
};

template <class T0, class T1, class T2, class T3, class T4, class T5, class T6>
class ReturnTuple<T0, T1, T2, T3, T4, T5, T6>
{
public:
    T0 value_0{};
    T1 value_1{};
    T2 value_2{};
    T3 value_3{};
    T4 value_4{};
    T5 value_5{};
    T6 value_6{};
};
