// The publisher SDK stand-in: its recorded calls and its messages.
#include "platform/services/PublisherSdk.h"

#include "platform/engine/MessageDelivery.h"
#include "platform/services/ServiceRecorder.h"

#include <pugixml.hpp>

#include <sstream>
#include <utility>

namespace
{

// An element named root with one child per (name, value), as text.
std::string FormatMessage(const char* root, std::initializer_list<std::pair<const char*, std::string>> values)
{
    // Building a document instead of joining strings leaves escaping to pugixml, so a value
    // holding an ampersand or an angle bracket, such as a url with a query, still gives
    // well-formed text.
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(root);
    // The children follow the order of the list, so reordering a caller's list changes the message
    // text.
    for (const auto& [name, value] : values)
        element.append_child(name).text().set(value.c_str());
    std::ostringstream text;
    // Raw format writes no indentation or line breaks, which makes the empty indent argument
    // irrelevant; the second flag leaves out the XML declaration.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    return text.str();
}

} // namespace

// Rebuilds its list from the recorder each time and keeps the recorder's order.
std::vector<std::string> PublisherSdk::Calls()
{
    // The closing dot keeps out classes whose names merely begin with kClassName.
    const std::string prefix = std::string(kClassName) + ".";
    std::vector<std::string> calls;
    for (const ServiceCall& call : ServiceRecorder::Calls("AndroidJava"))
    {
        // A name shorter than the prefix compares as unequal and is skipped, so the substr below
        // always starts within the name.
        if (call.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // A recorded method "start" with arguments "a" and "b" becomes "start(a, b)", and without
        // arguments "start()". Arguments are joined as they are, so one that contains a comma and
        // a space reads like two.
        std::string line = call.name.substr(prefix.size()) + "(";
        for (std::size_t i = 0; i < call.args.size(); ++i)
            line += (i > 0 ? ", " : "") + call.args[i];
        calls.push_back(line + ")");
    }
    return calls;
}

// Like the other senders, formats its values as one element and returns what Send answers. Numbers
// become decimal text, and the strings go in as given.
bool PublisherSdk::SendCheckNeedUpdateInfo(const UpdateInfo& info)
{
    return Send("OnCheckNeedUpdateInfo",
                FormatMessage("UpdateInfo", {{"newApkSize", std::to_string(info.newApkSize)},
                                             {"newFeature", info.newFeature},
                                             {"patchSize", std::to_string(info.patchSize)},
                                             {"status", std::to_string(info.status)},
                                             {"updateDownloadUrl", info.updateDownloadUrl},
                                             {"updateMethod", std::to_string(info.updateMethod)}}));
}

// For 512 of 2048 bytes, the Progress element holds receiveDataLen 512 and totalDataLen 2048. The
// 64-bit lengths keep sizes above 2 GB exact.
bool PublisherSdk::SendDownloadAppProgressChanged(std::int64_t receiveDataLen, std::int64_t totalDataLen)
{
    return Send("OnDownloadAppProgressChanged",
                FormatMessage("Progress", {{"receiveDataLen", std::to_string(receiveDataLen)},
                                           {"totalDataLen", std::to_string(totalDataLen)}}));
}

bool PublisherSdk::SendDownloadAppStateChanged(std::int32_t state, std::int32_t errorCode,
                                               const std::string& errorMsg)
{
    return Send("OnDownloadAppStateChanged", FormatMessage("State", {{"state", std::to_string(state)},
                                                                     {"errorCode", std::to_string(errorCode)},
                                                                     {"errorMsg", errorMsg}}));
}

// Uses the same root name as the app's progress message; the method name and the leading url child
// tell the two apart.
bool PublisherSdk::SendDownloadNHBProgressChanged(const std::string& url, std::int64_t receiveDataLen,
                                                  std::int64_t totalDataLen)
{
    return Send("OnDownloadNHBProgressChanged",
                FormatMessage("Progress", {{"url", url},
                                           {"receiveDataLen", std::to_string(receiveDataLen)},
                                           {"totalDataLen", std::to_string(totalDataLen)}}));
}

// The url comes first, so a receiver can tell which download the state belongs to; the other
// children match the app's state message.
bool PublisherSdk::SendDownloadNHBStateChanged(const std::string& url, std::int32_t state,
                                               std::int32_t errorCode, const std::string& errorMsg)
{
    return Send("OnDownloadNHBStateChanged", FormatMessage("State", {{"url", url},
                                                                     {"state", std::to_string(state)},
                                                                     {"errorCode", std::to_string(errorCode)},
                                                                     {"errorMsg", errorMsg}}));
}

// The single way out for all the senders: the target object is fixed here, and the result of
// SendMessage is returned unchanged. Methods are addressed by text, so the compiler won't catch a
// misspelt name.
bool PublisherSdk::Send(const std::string& method, const std::string& text)
{
    return Ostrel::MessageDelivery::SendMessage(kListenerObject, method, text);
}
