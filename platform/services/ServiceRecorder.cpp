// The record of the platform services' calls.
#include "platform/services/ServiceRecorder.h"

#include <deque>
#include <iostream>
#include <mutex>
#include <utility>

namespace
{

// Keeps one process-wide queue of service calls behind a mutex: Record appends to it and can print
// each call, Calls copies it out, and Clear empties it but leaves the echo switch as it was.
struct RecorderState
{
    std::mutex lock;
    std::deque<ServiceCall> calls;
    bool echo = false;
};

RecorderState& State()
{
    static RecorderState s_state;
    return s_state;
}

} // namespace

void ServiceRecorder::Record(std::string service, std::string name, std::vector<std::string> args)
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.echo)
    {
        std::string line = "[" + service + "] " + name + "(";
        for (std::size_t i = 0; i < args.size(); ++i)
            line += (i > 0 ? ", " : "") + args[i];
        std::cerr << line << ")\n";
    }
    // Dropping the oldest before the append keeps the size within kCapacity: with 1024 calls held,
    // one leaves, one enters, and 1024 remain.
    if (state.calls.size() == ServiceRecorder::kCapacity)
        state.calls.pop_front();
    state.calls.push_back({std::move(service), std::move(name), std::move(args)});
}

std::vector<ServiceCall> ServiceRecorder::Calls()
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return {state.calls.begin(), state.calls.end()};
}

std::vector<ServiceCall> ServiceRecorder::Calls(const std::string& service)
{
    std::vector<ServiceCall> calls;
    // The unfiltered Calls() returns its own copy and has released the lock by then, so moving the
    // matches out leaves the record itself intact.
    for (ServiceCall& call : Calls())
    {
        if (call.service == service)
            calls.push_back(std::move(call));
    }
    return calls;
}

void ServiceRecorder::Clear()
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.calls.clear();
}

void ServiceRecorder::SetEcho(bool echo)
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.echo = echo;
}
