// The least form of the client-update state that the entry settings read,
// until the client update itself is built: the program update's evaluation
// flags and the patcher's local resource version.
#pragma once

#include <string>

class ProgramUpdate
{
public:
    // Set by the update's directory step from the server's version entry.
    static inline bool m_isEvaluation = false;
    static inline bool m_isEvaluationUpdate = false;
};

class Patcher
{
public:
    struct VersionInfo
    {
        int m_version = -1;
        // Decimal text, or "--" when the version is negative.
        std::string ToString() const;
    };

    static Patcher& instance();
    // The local resource version; negative while no patcher has one.
    int loadLocalVersion() const { return m_localVersion; }
    // Set by the patcher once it knows the local version.
    void SetLocalVersion(int version) { m_localVersion = version; }

private:
    int m_localVersion = -1;
};
