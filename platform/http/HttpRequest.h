// What one HTTP transfer asks for: the method (GET, POST or HEAD), URL, headers, a raw or
// multipart body, an open-ended range, and its time limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Http
{

enum class HttpMethod
{
    Get,
    Post,
    // The response's headers only: no body is sent or read.
    Head,
};

// A multipart form body: text fields and binary fields in insertion order.
class HttpForm
{
public:
    struct Field
    {
        std::string name;
        std::string bytes;
        // Binary fields are sent as a file part of type application/octet-stream.
        bool binary = false;
    };

    void AddField(std::string name, std::string text)
    {
        m_fields.push_back({std::move(name), std::move(text), false});
    }
    void AddBinaryData(std::string name, std::string bytes)
    {
        m_fields.push_back({std::move(name), std::move(bytes), true});
    }
    const std::vector<Field>& Fields() const { return m_fields; }

private:
    std::vector<Field> m_fields;
};

struct HttpRequest
{
    // How long a transfer waits for its response headers unless told.
    static constexpr int kDefaultHeaderTimeoutMs = 100000;
    // How long a body may stall (no byte arrives while the reader waits).
    static constexpr int kDefaultStallTimeoutMs = 30000;

    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent in order; a later equal name (case-insensitive) replaces an earlier one.
    std::vector<std::pair<std::string, std::string>> headers;
    // The raw body of a POST (ignored when a form is set).
    std::string body;
    std::optional<HttpForm> form;
    // Asks for the bytes from this offset to the end ("Range: bytes=N-").
    std::optional<std::int64_t> rangeStart;
    // Until the response headers arrive, from the start; 0 = the default.
    int headerTimeoutMs = 0;
    // The longest pause in the body while the reader waits; 0 = the default.
    int stallTimeoutMs = 0;
    // An http proxy for this request; empty = none (the environment's is never used).
    std::string proxy;

    // Sets a header, replacing one of the same name.
    void SetHeader(const std::string& name, const std::string& value);
};

} // namespace Http
