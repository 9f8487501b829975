// The program update's helpers: size texts, download addresses, the URL
// opener, the small text download and the disk guard.
#include "platform/base/SaturatingCast.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/ExternalUrl.h"
#include "resources/AFileWrapper.h"
#include "update/PatcherUtility.h"
#include "update/ProgramUpdate.h"
#include "update/ResourceUpdate.h"
#include "update/UpdateDialogs.h"
#include "update/UpdateHost.h"
#include "update/WebClient.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace
{

// Supplies the program update with its shared pieces: message and size formatting, turning a
// configured address into download addresses, opening web pages, fetching a small text and waiting
// for disk space. One scheme check, IsHttpUrl, guards both the page opener and full download
// addresses. The two routines poll and yield between polls, so their parameters are taken by value
// and live in the routine's frame. The disk guard builds its message from the two formatters here.
constexpr int kVersionFileTimeoutMs = 35000;

bool IsHttpUrl(const std::string& url)
{
    const auto startsWith = [&url](const char* scheme)
    {
        const std::size_t n = std::char_traits<char>::length(scheme);
        if (url.size() <= n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
        {
            // Only the address is lowered, so the scheme literals must be in lower case. The cast
            // is needed because tolower is undefined for negative char values.
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace

std::string ProgramUpdate::FormatText(std::string text, const std::vector<std::string>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        char mark[32];
        const auto length = static_cast<std::size_t>(std::snprintf(mark, sizeof mark, "{%zu}", i));
        // Only the first occurrence of each mark is replaced. A value whose mark is not in the
        // text, as a translation may leave it out, is skipped.
        const std::size_t at = text.find(mark, 0, length);
        if (at != std::string::npos)
            text.replace(at, length, values[i]);
    }
    return text;
}

std::string ProgramUpdate::FormatFileSize(std::int64_t size)
{
    static constexpr std::array<const char*, 4> kUnits = {"B", "KB", "MB", "GB"};
    double x = static_cast<double>(size);
    std::size_t unit = 0;
    // The unit is chosen before rounding: 1536 gives "1.50 KB", but 1048575 stays in KB and rounds
    // to "1024.00 KB". GB is the last unit, so larger sizes just grow in number, and a negative
    // size stays in B.
    while (x >= 1024.0 && unit + 1 < kUnits.size())
    {
        x /= 1024.0;
        ++unit;
    }
    // Two decimals, halves rounded away from zero.
    const double rounded = std::round(x * 100.0) / 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", rounded, kUnits[unit]);
    return text;
}

std::vector<std::string> ProgramUpdate::MakeDownloadFullUrls(const std::string& configedUrl)
{
    // A colon marks a full address, which is used alone or refused with an empty list. Without one
    // the text is a path, joined to each update address in the order of that list, which is also
    // the order of the result.
    if (configedUrl.find(':') != std::string::npos)
    {
        if (IsHttpUrl(configedUrl))
            return {configedUrl};
        Ostrel::EngineLog::LogWarning("refused download address (only http and https): " + configedUrl);
        return {};
    }
    std::vector<std::string> urls;
    for (const std::string& address : ResourceUpdate::GetUpdateAddresses())
        urls.push_back(address + "/" + configedUrl);
    return urls;
}

bool ProgramUpdate::OpenUrl(const std::string& url)
{
    if (!IsHttpUrl(url))
    {
        Ostrel::EngineLog::LogWarning("refused to open the address (only http and https): " + url);
        return false;
    }
    ExternalUrl::OpenURL(url);
    return true;
}

std::int64_t ProgramUpdate::DiskFreeSpace(const std::string& folder)
{
    // A source that is set replaces the real measurement and is not told the folder.
    return m_diskFreeSpaceSource ? m_diskFreeSpaceSource() : AFileWrapper::exp_af_GetDiskFreeSpace(folder);
}

Ostrel::Routine ProgramUpdate::GetProgramVersionByUrl(std::string url,
                                                      std::shared_ptr<ReturnTuple<bool, std::string>> holder)
{
    PatcherSpace::WebClient client;
    client.m_timeout = kVersionFileTimeoutMs;
    bool cancelled = false;
    std::exception_ptr failure;
    // Set before the download starts, so that its end cannot be missed. The references stay valid
    // because the client lives in the same frame as the variables.
    client.DownloadCompleted = [&](bool wasCancelled, std::exception_ptr error)
    {
        cancelled = wasCancelled;
        failure = error;
    };
    client.DownloadDataAsync(PatcherSpace::Utility::AddRandomParamToUrl(url));
    while (!client.IsDone())
        co_yield nullptr;
    if (cancelled || failure)
    {
        Ostrel::EngineLog::LogWarning("Failed to download version file: " + url);
        if (failure)
        {
            // An exception_ptr gives up its text only by being thrown again.
            try
            {
                std::rethrow_exception(failure);
            }
            catch (const std::exception& error)
            {
                Ostrel::EngineLog::LogWarning(error.what());
            }
        }
        co_return;
    }
    // The holder is written on success alone, so the caller must set value_0 to false beforehand
    // to tell a failure. A null holder just drops the data.
    if (holder)
    {
        holder->value_0 = true;
        holder->value_1 = client.Data();
    }
}

Ostrel::Routine ProgramUpdate::EnsureDiskSpaceWithExtraSpaceCoroutine(std::int64_t needSize)
{
    // A size near the type's bound from a version file asks for all there is.
    const std::int64_t need = AddSaturating<std::int64_t>(needSize, kExtraDiskSpace);
    while (true)
    {
        // Measured afresh on each round, so space the user frees while the box is open counts.
        // There is no way out of the loop but enough space.
        const std::int64_t free = DiskFreeSpace(UpdateHost::Get().AssetsPath());
        if (free >= need)
            co_return;
        const std::string message =
            FormatText(GameUpdateManager::Instance().GetString("no disk space, {0} needed, {1} available"),
                       {FormatFileSize(need), FormatFileSize(free)});
        co_yield UpdateDialogs::Get().Pop(message, UpdateDialogs::MessageBoxType::OK,
                                          std::make_shared<UpdateDialogs::MessageBoxAnswer>());
        co_yield nullptr;
    }
}
