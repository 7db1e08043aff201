#pragma once
// The process's last resort for faults that nothing handles, and what a crash
// report needs to know about the faulting thread.
//
// Honours: one handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT
// (an uncaught C++ exception ends in abort), run on an alternate stack that every
// thread of the program installs for itself (ThreadAltStack), so a stack overflow
// still reports; the signal and its si_code turned into the exception codes of the
// report; the registers from ucontext_t (x86-64; zeros elsewhere); the back trace by
// the unwinder and by the frame-pointer chain; modules, loadable segments and dynamic
// symbols through dl_iterate_phdr and dladdr; names undecorated by __cxa_demangle.
// When the handler returns, the default action is back and the signal raised again,
// so the process dies by it. Leaves out: handlers for other signals, chaining to a
// handler that was installed before (it is put back by Uninstall).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace crash {

// Exception codes of the report.
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kStackOverflow = 0xC00000FD;
// Signals that have no row of their own (abort) take a code outside the table.
constexpr uint32_t kSignalCodeBase = 0xE0000000;

// The exception code of a signal with its si_code; inStackGuard: a SIGSEGV whose
// address lies in the guard area below the thread's stack.
uint32_t ExceptionCodeForSignal(int signal, int code, bool inStackGuard);

struct Registers {
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
    uint64_t rip = 0, rsp = 0, rbp = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint16_t cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;
    uint64_t flags = 0;
};

struct Fault {
    int signal = 0;
    int signalCode = 0;
    uint32_t exceptionCode = 0;
    uintptr_t address = 0;       // the instruction that faulted
    uintptr_t dataAddress = 0;   // si_addr
    uint32_t threadId = 0;
    Registers registers;
    const void* platformContext = nullptr;  // the ucontext_t, for the unwinder
};

// Called on the faulting thread, on its alternate stack. When it returns the
// process dies by the signal.
using FaultHandler = void (*)(const Fault& fault);

// Installs the handler for the fault signals and the calling thread's alternate
// stack; the previous handlers are kept. False when sigaction failed.
bool InstallFaultHandler(FaultHandler handler);
void UninstallFaultHandler();

// The calling thread's alternate signal stack for as long as the object lives.
class ThreadAltStack {
public:
    ThreadAltStack();
    ~ThreadAltStack();
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

private:
    void* mMemory = nullptr;
    size_t mSize = 0;
    bool mInstalled = false;
};

// ---- what the report reads ----

struct ModuleAddress {
    std::string path;      // file of the module
    uintptr_t base = 0;    // load address
    int segment = 0;       // 1-based number among the module's loadable segments
    uintptr_t offset = 0;  // from that segment's start
};
// False when the address lies in no loadable segment of a loaded module.
bool FindModuleAddress(uintptr_t address, ModuleAddress* out);

struct FrameRecord {
    uintptr_t frame = 0;  // the frame's canonical frame address
    uintptr_t pc = 0;
    uintptr_t params[4] = {};
};
// The unwinder's frames of the faulting thread, from the faulting instruction out;
// empty when the unwinder did not reach it. To be called inside the handler.
std::vector<FrameRecord> UnwindFaultingThread(const Fault& fault);

// A dynamic symbol covering the address (dladdr), with its start.
bool FindDynamicSymbol(uintptr_t address, std::string* name, uintptr_t* start);
// The undecorated form of a mangled name; empty when it is not one.
std::string Demangle(const std::string& name);

// Reads a word of this process's memory without faulting; false when unmapped.
bool ReadWord(uintptr_t address, uintptr_t* value);
// True when [address, address + length) is mapped writable.
bool IsWritable(uintptr_t address, size_t length);

uint32_t CurrentThreadId();
// A real access violation (a write to an unmapped page), for the "-crash" switch.
[[noreturn]] void RaiseAccessViolation();
// "<system> Ver: <release> <machine> Build <version>" from uname.
std::string SystemVersionText();

}  // namespace crash
