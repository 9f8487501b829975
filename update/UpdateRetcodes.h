// The result codes that the update stages write into their result holders.
#pragma once

// The program stage's results.
enum class ProgramUpdateRetcode
{
    NotSuccess = 0,
    Success = 1,
    Skip = 2,
    Fail = 3,
    Retry = 4,
};

// The resource stage's results.
enum class ResourceUpdateRetcode
{
    NotSuccess = 0,
    Success = 1,
    Cancel = 2,
    Fail = 3,
    Retry = 4,
};
