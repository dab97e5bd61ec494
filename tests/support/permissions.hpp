#pragma once
// Root passes every permission check; dropping the override capabilities makes a file's or
// folder's permissions count for this process too, for as long as the guard lives.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_support {

struct NoPermissionOverride {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
    NoPermissionOverride() {
        if (::geteuid() != 0 || syscall(SYS_capget, &head, saved) != 0) return;
        __user_cap_data_struct data[2] = {saved[0], saved[1]};
        data[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped = syscall(SYS_capset, &head, data) == 0;
    }
    ~NoPermissionOverride() {
        if (dropped) syscall(SYS_capset, &head, saved);
    }
};

}  // namespace test_support
