#include "port_trap.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

#include "io_instruction.hpp"

namespace isa_harness {
namespace {

// ioperm goes to the tracer; every other system call runs as usual.
int install_ioperm_filter()
{
    static sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioperm, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without root a filter needs no_new_privs; root keeps exec's usual rules.
    if (geteuid() != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

[[noreturn]] void run_child(char* const argv[], std::optional<RunAs> run_as)
{
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
        std::perror("isa_harness: PTRACE_TRACEME");
        _exit(127);
    }
    raise(SIGSTOP);  // the tracer sets its options here
    if (install_ioperm_filter() != 0) {
        std::perror("isa_harness: seccomp");
        _exit(127);
    }
    // After the filter, which root installs without no_new_privs: exec may still grant
    // the program's file capabilities.
    if (run_as && (setgroups(1, &run_as->gid) != 0 || setresgid(run_as->gid, run_as->gid, run_as->gid) != 0 ||
                   setresuid(run_as->uid, run_as->uid, run_as->uid) != 0)) {
        std::perror("isa_harness: changing user");
        _exit(127);
    }
    execv(argv[0], argv);
    std::perror("isa_harness: exec");
    _exit(127);
}

class Tracer {
public:
    Tracer(pid_t pid, machine::PortBus& bus) : pid_(pid), bus_(bus) {}

    // NOLINTNEXTLINE(readability-make-member-function-const) it changes the tracee, not the tracer
    void answer_ioperm()
    {
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, pid_, nullptr, &regs);
        if (regs.orig_rax == __NR_ioperm) {
            regs.orig_rax = static_cast<unsigned long long>(-1);  // skip the call itself
            regs.rax = 0;
            ptrace(PTRACE_SETREGS, pid_, nullptr, &regs);
        }
    }

    // True when the fault was a port instruction, now served and stepped over.
    bool serve_port_fault()
    {
        user_regs_struct regs{};
        if (ptrace(PTRACE_GETREGS, pid_, nullptr, &regs) != 0) {
            return false;
        }
        const IoInstruction* insn = instruction_at(regs.rip);
        if (insn == nullptr) {
            return false;
        }
        auto port = static_cast<std::uint16_t>(insn->port_in_dx ? (regs.rdx & 0xFFFF) : insn->immediate_port);
        if (insn->is_in) {
            std::uint64_t value = 0;
            for (int i = 0; i < insn->size; ++i) {
                value |= static_cast<std::uint64_t>(bus_.in(static_cast<std::uint16_t>(port + i))) << (8 * i);
            }
            // Writing AL or AX keeps the rest of RAX; writing EAX clears the upper half.
            std::uint64_t keep = insn->size == 4 ? 0 : ~((std::uint64_t{1} << (8 * insn->size)) - 1);
            regs.rax = (regs.rax & keep) | value;
        } else {
            for (int i = 0; i < insn->size; ++i) {
                bus_.out(static_cast<std::uint16_t>(port + i), static_cast<std::uint8_t>(regs.rax >> (8 * i)));
            }
        }
        regs.rip += insn->length;
        return ptrace(PTRACE_SETREGS, pid_, nullptr, &regs) == 0;
    }

private:
    // Decoded once per address: a read-out runs the same few instructions for every pixel.
    const IoInstruction* instruction_at(std::uint64_t rip)
    {
        auto found = decoded_.find(rip);
        if (found == decoded_.end()) {
            std::array<std::uint8_t, 16> code{};
            for (std::size_t i = 0; i < code.size(); i += sizeof(long)) {
                errno = 0;
                // NOLINTNEXTLINE(performance-no-int-to-ptr) ptrace takes the tracee's addresses as pointers
                long word = ptrace(PTRACE_PEEKTEXT, pid_, reinterpret_cast<void*>(rip + i), nullptr);
                if (errno != 0) {
                    return nullptr;
                }
                std::memcpy(code.data() + i, &word, sizeof word);
            }
            found = decoded_.emplace(rip, decode_io(code)).first;
        }
        return found->second ? &*found->second : nullptr;
    }

    pid_t pid_;
    machine::PortBus& bus_;
    std::unordered_map<std::uint64_t, std::optional<IoInstruction>> decoded_;
};

}  // namespace

int run_trapped(char* const argv[], std::optional<RunAs> run_as, machine::PortBus& bus)
{
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        run_child(argv, run_as);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        return status;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);

    Tracer tracer(pid, bus);
    for (;;) {
        if (waitpid(pid, &status, __WALL) != pid) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            return status;
        }
        int signo = WSTOPSIG(status);
        int event = status >> 16;
        long deliver = 0;
        if (signo == SIGTRAP && event == PTRACE_EVENT_SECCOMP) {
            tracer.answer_ioperm();
        } else if (signo == SIGTRAP && event != 0) {  // NOLINT(bugprone-branch-clone) each case says why
            // exec and other events: nothing to deliver
        } else if (signo == SIGSEGV && tracer.serve_port_fault()) {
            // served
        } else {
            siginfo_t info{};
            // A group stop (no signal information) is not a signal to pass on.
            if (ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) == 0) {
                deliver = signo;
            }
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(deliver));  // NOLINT(performance-no-int-to-ptr)
    }
}

}  // namespace isa_harness
