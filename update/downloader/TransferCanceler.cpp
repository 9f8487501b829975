// The canceler's flag and attached transfer, under one lock.
#include "update/downloader/TransferCanceler.h"

#include "platform/http/HttpTransfer.h"

namespace Downloader
{

// Keeps a cancel flag and the attached transfer under one mutex, so a Cancel either reaches the
// running transfer or is seen by the next Attach.
void TransferCanceler::Reset()
{
    std::lock_guard lock(m_mutex);
    m_canceled = false;
}

void TransferCanceler::Cancel()
{
    std::lock_guard lock(m_mutex);
    m_canceled = true;
    if (m_transfer != nullptr)
    {
        // Called under the lock, so Detach cannot return while the transfer is still in use here.
        m_transfer->Cancel();
    }
}

bool TransferCanceler::IsCanceled() const
{
    std::lock_guard lock(m_mutex);
    return m_canceled;
}

void TransferCanceler::Attach(Http::HttpTransfer* transfer)
{
    std::lock_guard lock(m_mutex);
    m_transfer = transfer;
    if (m_canceled)
    {
        transfer->Cancel();
    }
}

void TransferCanceler::Detach(Http::HttpTransfer* transfer)
{
    std::lock_guard lock(m_mutex);
    // A late Detach must not clear a newer transfer.
    if (m_transfer == transfer)
    {
        m_transfer = nullptr;
    }
}

} // namespace Downloader
