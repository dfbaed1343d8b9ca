// cFirmwareUpdateThread: runs one accepted firmware update of a PCIe-KX16 item on a thread of its
// own, since loading and applying images takes far longer than a host call may block. It is the
// thread's body and its owner at once: it keeps a reference on the host image object for as long
// as the update reads it, and its destruction waits for the thread to end. The item holds it
// from the start of the update until the host has read the final state, or until the item goes.
#pragma once

#include "confixcpp/com_ptr.h"
#include "qvplat/protons/thread/i_thread.h"
#include "qvplat/protons/thread/thread_controller.h"

#include <qvkylcfe/cxhostobjects.h>

namespace nQvKylConfixExpert_15_0 {

class cPcieKx16;

class cFirmwareUpdateThread : public nQVPLAT000::iThread, public nQVPLAT000::tThreadController {
public:
    // Takes a reference on the image. The device owns this object, so it outlives it.
    cFirmwareUpdateThread(bool force, IcxSysBinaryImage& image, cPcieKx16& device) noexcept;
    // Waits without a time limit for the thread's end when one was started, then drops the
    // reference on the image.
    ~cFirmwareUpdateThread() override;

    // Starts the thread, named "qvkylcfe", which runs the device's update. When no thread could
    // be made the platform's status is thrown as a qverr::Exception. A thread that was made
    // counts as started even when the start reports a failure after it (its priority could not
    // be set): it runs the update all the same.
    void start();

private:
    // The device's update, which records every outcome in the item's state and throws nothing.
    void run() noexcept override;

    const bool m_force;
    const CQVComPtr<IcxSysBinaryImage> m_image;
    cPcieKx16& m_device;
};

} // namespace nQvKylConfixExpert_15_0
