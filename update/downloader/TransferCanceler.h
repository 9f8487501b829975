// Lets another thread end a download's running HTTP transfer: a download
// attaches each transfer while it runs, and Cancel reaches the one attached
// now (and every later one, until Reset).
#pragma once

#include <mutex>

namespace Http
{
class HttpTransfer;
}

namespace Downloader
{

class TransferCanceler
{
public:
    void Reset();
    void Cancel();
    bool IsCanceled() const;

    void Attach(Http::HttpTransfer* transfer);
    void Detach(Http::HttpTransfer* transfer);

private:
    mutable std::mutex m_mutex;
    bool m_canceled = false;
    Http::HttpTransfer* m_transfer = nullptr;
};

} // namespace Downloader
