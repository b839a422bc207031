#pragma once

#include <initializer_list>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mxtest {

// While it lives, the calling thread is refused the files their modes refuse it, as a user's process
// is: a test process running as root otherwise reads and searches every file whatever its mode (the
// capabilities that override the modes are taken from the thread's effective set, and given back).
// Other threads keep theirs.
class FileAccessChecks {
public:
    FileAccessChecks() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct checked[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            checked[capability / 32].effective &= ~(1u << (capability % 32));
        active_ = ::syscall(SYS_capset, &header_, checked) == 0;
    }
    ~FileAccessChecks() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    FileAccessChecks(const FileAccessChecks&) = delete;
    FileAccessChecks& operator=(const FileAccessChecks&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace mxtest
