// Signal handling, unwinding and module lookup under the crash report.

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "platform/crash/FaultSignals.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace crash {

namespace {

// Turns a fatal signal into at most one crash report and supplies the facts that report needs.
// Each thread first builds a ThreadAltStack, which also records where its normal stack ends;
// InstallFaultHandler then routes the signals to OnFault. OnFault claims the report for its
// thread, packs registers and exception code into a Fault, calls the handler, then lets the
// default action end the process. From inside that handler, UnwindFaultingThread yields program
// counters, which the module, symbol and demangling lookups turn into names. The memory helpers
// ask the kernel about an address instead of touching it.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The report is built on this stack: formatting, the unwinder and the crash window.
constexpr size_t kAltStackSize = 1024 * 1024;
// A fault this far below a thread's lowest stack address still counts as an overflow
// (a large frame may step over the guard page).
constexpr uintptr_t kGuardReach = 1024 * 1024;

FaultHandler gHandler = nullptr;
// Runs parallel to kSignals: entry i holds the action that was in force for kSignals[i].
struct sigaction gPrevious[kSignalCount];
bool gInstalled = false;
// Kernel id of the thread that owns the report, zero while nobody does. It is never reset, so a
// process makes one report at most.
std::atomic<long> gReportingThread{0};

// Stays zero on a thread that never built a ThreadAltStack; its overflows are then coded as access
// violations.
thread_local uintptr_t tStackLow = 0;

// Runs ahead of any fault because pthread_getattr_np is not async-signal-safe; the handler only
// reads the stored number.
void RecordStackLow()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0)
        tStackLow = reinterpret_cast<uintptr_t>(address);
    pthread_attr_destroy(&attr);
}

bool InStackGuard(uintptr_t address)
{
    const uintptr_t low = tStackLow;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // With low at 0x7000000 and 4 KiB pages, addresses from 0x6F00000 to 0x7000FFF count as
    // overflow. The reach is added to the address, not taken from low, so a small low cannot wrap.
    return low != 0 && address < low + page && address + kGuardReach >= low;
}

void FillRegisters(const ucontext_t* context, Registers& r)
{
#if defined(__x86_64__)
    const greg_t* g = context->uc_mcontext.gregs;
    r.rax = static_cast<uint64_t>(g[REG_RAX]);
    r.rbx = static_cast<uint64_t>(g[REG_RBX]);
    r.rcx = static_cast<uint64_t>(g[REG_RCX]);
    r.rdx = static_cast<uint64_t>(g[REG_RDX]);
    r.rsi = static_cast<uint64_t>(g[REG_RSI]);
    r.rdi = static_cast<uint64_t>(g[REG_RDI]);
    r.rip = static_cast<uint64_t>(g[REG_RIP]);
    r.rsp = static_cast<uint64_t>(g[REG_RSP]);
    r.rbp = static_cast<uint64_t>(g[REG_RBP]);
    r.r8 = static_cast<uint64_t>(g[REG_R8]);
    r.r9 = static_cast<uint64_t>(g[REG_R9]);
    r.r10 = static_cast<uint64_t>(g[REG_R10]);
    r.r11 = static_cast<uint64_t>(g[REG_R11]);
    r.r12 = static_cast<uint64_t>(g[REG_R12]);
    r.r13 = static_cast<uint64_t>(g[REG_R13]);
    r.r14 = static_cast<uint64_t>(g[REG_R14]);
    r.r15 = static_cast<uint64_t>(g[REG_R15]);
    r.flags = static_cast<uint64_t>(g[REG_EFL]);
    // cs, gs and fs share one slot, 16 bits each; Linux gives no ss, ds or es.
    const auto segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    r.cs = static_cast<uint16_t>(segments & 0xFFFF);
    r.gs = static_cast<uint16_t>((segments >> 16) & 0xFFFF);
    r.fs = static_cast<uint16_t>((segments >> 32) & 0xFFFF);
#else
    (void)context;
    (void)r;
#endif
}

// The default action has to be in place before the raise, or the signal would come straight back
// to OnFault. Dying by the same signal lets the parent process see the true cause.
void DieBy(int signal)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);  // delivered once the handler returns (the signal is blocked until then)
}

void OnFault(int signal, siginfo_t* info, void* platformContext)
{
    const long self = static_cast<long>(syscall(SYS_gettid));
    long expected = 0;
    // On failure the exchange stores the current owner in expected, so one atomic step tells a
    // nested fault on this thread from a fault on another. The other thread must not return from
    // here: it would run its faulting instruction again.
    if (!gReportingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault while the report is built: no second report.
            DieBy(signal);
            return;
        }
        // Another thread reports; this one waits for the process to end.
        for (;;)
            pause();
    }

    Fault fault;
    fault.signal = signal;
    fault.signalCode = info ? info->si_code : 0;
    // si_addr is an address only for faults the hardware raised. For a signal sent by abort or
    // kill, the same bytes of siginfo_t hold the sender's ids.
    fault.dataAddress = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    fault.threadId = static_cast<uint32_t>(self);
    // Points into the signal frame, so it is valid only until OnFault returns.
    fault.platformContext = platformContext;
    FillRegisters(static_cast<const ucontext_t*>(platformContext), fault.registers);
    fault.address = static_cast<uintptr_t>(fault.registers.rip);
    fault.exceptionCode = ExceptionCodeForSignal(signal, fault.signalCode,
                                                 signal == SIGSEGV && InStackGuard(fault.dataAddress));
    if (gHandler)
        gHandler(fault);
    DieBy(signal);
}

}  // namespace

uint32_t ExceptionCodeForSignal(int signal, int code, bool inStackGuard)
{
    switch (signal) {
    case SIGSEGV:
        return inStackGuard ? kStackOverflow : kAccessViolation;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        // Also takes codes outside the FPE list, such as a SIGFPE sent with raise.
        default: return 0xC0000090u;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    default:
        // SIGABRT, number 6 on Linux, becomes 0xE0000006.
        return kSignalCodeBase + static_cast<uint32_t>(signal);
    }
}

ThreadAltStack::ThreadAltStack()
{
    // Comes before the early return below, so a thread that already has an alternate stack still
    // gets its overflow check.
    RecordStackLow();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;  // the thread has one already
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One extra page for the guard: 1048576 + 4096 = 1052672 bytes with 4 KiB pages.
    mSize = kAltStackSize + page;
    void* memory = mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mMemory = memory;
    mprotect(mMemory, page, PROT_NONE);  // an overflow of the handler itself faults
    stack_t stack{};
    // Stacks grow downwards, so the guard is the lowest page and the usable part starts just above
    // it.
    stack.ss_sp = static_cast<char*>(mMemory) + page;
    stack.ss_size = kAltStackSize;
    mInstalled = sigaltstack(&stack, nullptr) == 0;
}

// The stack is switched off before it is unmapped, or a later signal would be delivered onto
// missing memory. sigaltstack acts on the calling thread, so the object must be destroyed on the
// thread that built it.
ThreadAltStack::~ThreadAltStack()
{
    if (mInstalled) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    if (mMemory)
        munmap(mMemory, mSize);
}

bool InstallFaultHandler(FaultHandler handler)
{
    // The main thread's stack lives as long as the process.
    static ThreadAltStack* mainStack = new ThreadAltStack();
    (void)mainStack;
    // Set before the first sigaction, so a fault halfway through the loop already finds its
    // handler.
    gHandler = handler;
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_ONSTACK is what lets an overflow be handled, since the normal stack has no room left.
    // SA_NODEFER is left out, so the signal stays blocked in OnFault, as DieBy relies on.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // The old result comes last in the condition, so one failure does not skip the remaining
    // signals. A repeated install passes null for the old action; otherwise OnFault would be saved
    // as its own predecessor.
    for (int i = 0; i < kSignalCount; ++i)
        ok = sigaction(kSignals[i], &action, gInstalled ? nullptr : &gPrevious[i]) == 0 && ok;
    gInstalled = true;
    return ok;
}

// Does nothing without a prior install. The actions go back before gHandler is cleared, and the
// alternate stack stays in place.
void UninstallFaultHandler()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
    gHandler = nullptr;
}

// ---- modules ----

namespace {

struct ModuleSearch {
    uintptr_t address;
    ModuleAddress* out;
    bool found;
};

// Called by dl_iterate_phdr once per loaded module; a nonzero return ends the walk.
int VisitModule(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    int segment = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++segment;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const uintptr_t size = header.p_memsz > header.p_filesz ? header.p_memsz : header.p_filesz;
        // Header addresses are relative to the load address: with base 0x10000 and p_vaddr 0x2000
        // the segment starts at 0x12000, and address 0x12345 gets offset 0x345. Testing start
        // first keeps the subtraction from wrapping.
        if (search->address >= start && search->address - start <= size) {
            search->out->base = info->dlpi_addr;
            search->out->segment = segment;
            search->out->offset = search->address - start;
            search->out->path = info->dlpi_name ? info->dlpi_name : "";
            search->found = true;
            return 1;
        }
    }
    return 0;
}

std::string ProgramFile()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminating NUL, so the string is built from the returned length.
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

bool FindModuleAddress(uintptr_t address, ModuleAddress* out)
{
    ModuleSearch search{address, out, false};
    dl_iterate_phdr(VisitModule, &search);
    if (!search.found)
        return false;
    if (out->path.empty())
        out->path = ProgramFile();  // the program itself has no name in the list
    return !out->path.empty();
}

bool FindDynamicSymbol(uintptr_t address, std::string* name, uintptr_t* start)
{
    Dl_info info{};
    // dladdr can succeed with a null symbol name when the address lies in a module but no symbol
    // matches. The outputs are left untouched on failure.
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_sname || !info.dli_saddr)
        return false;
    *name = info.dli_sname;
    *start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    return true;
}

// "_ZN5crash8ReadWordEmPm" gives "crash::ReadWord(unsigned long, unsigned long*)", while "main"
// gives an empty string. The buffer comes from malloc, hence the free.
std::string Demangle(const std::string& name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && plain ? plain : "";
    std::free(plain);
    return result;
}

// ---- memory ----

bool ReadWord(uintptr_t address, uintptr_t* value)
{
    iovec local{value, sizeof *value};
    iovec remote{reinterpret_cast<void*>(address), sizeof *value};
    // The kernel does the copy, so a bad address comes back as an error rather than a signal. A
    // partial copy counts as failure too.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof *value);
}

bool IsWritable(uintptr_t address, size_t length)
{
    // /proc/self/maps, read with plain system calls: "start-end perms ...".
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    size_t filled = 0;
    bool writable = false;
    bool done = false;
    while (!done) {
        // Appends behind the unfinished line kept from the previous round, as a read may end
        // anywhere within a line.
        const ssize_t got = read(fd, buffer + filled, sizeof buffer - filled);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
        size_t lineStart = 0;
        for (size_t i = 0; i < filled && !done; ++i) {
            if (buffer[i] != '\n')
                continue;
            buffer[i] = '\0';
            char* text = buffer + lineStart;
            char* end = nullptr;
            const uintptr_t from = std::strtoull(text, &end, 16);
            if (end && *end == '-') {
                const uintptr_t to = std::strtoull(end + 1, &end, 16);
                // The whole range must fit in one mapping; a range crossing into a neighbouring
                // one yields false even if both are writable. For "1000-3000 rw-p", address 0x1800
                // with length 0x800 ends at 0x2000 and fits.
                if (address >= from && address + length <= to) {
                    // end stands on the space before the permissions, so end[1] is the read flag
                    // and end[2] the write flag.
                    writable = end && end[0] == ' ' && end[2] == 'w';
                    done = true;
                }
            }
            lineStart = i + 1;
        }
        // Moves the unfinished last line to the front so the next read completes it.
        std::memmove(buffer, buffer + lineStart, filled - lineStart);
        filled -= lineStart;
        if (filled == sizeof buffer)
            filled = 0;  // a line longer than the buffer: not one of ours
    }
    close(fd);
    return writable;
}

// ---- unwinding ----

namespace {

struct UnwindState {
    uintptr_t faultPc;
    bool reached;
    std::vector<FrameRecord>* frames;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* data)
{
    auto* state = static_cast<UnwindState*>(data);
    int beforeInstruction = 0;
    const uintptr_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!state->reached) {
        // The walk starts inside the handler, so frames are dropped until one has exactly the
        // faulting address. If none does, the list stays empty.
        if (pc != state->faultPc)
            return _URC_NO_REASON;  // still in the handler's own frames
        state->reached = true;
    }
    FrameRecord record;
    record.pc = pc;
    record.frame = _Unwind_GetCFA(context);
    if (record.frame == 0 || record.pc == 0)
        return _URC_END_OF_STACK;
    // The four words from the frame address upwards, as found on the stack; x86-64 passes the
    // first integer arguments in registers, so these need not be arguments. An unreadable word
    // becomes zero.
    for (int i = 0; i < 4; ++i)
        if (!ReadWord(record.frame + static_cast<uintptr_t>(i) * sizeof(uintptr_t), &record.params[i]))
            record.params[i] = 0;
    state->frames->push_back(record);
    // Stops after storing the 256th frame, which bounds the walk under runaway recursion or a
    // damaged stack.
    return state->frames->size() >= 256 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

std::vector<FrameRecord> UnwindFaultingThread(const Fault& fault)
{
    std::vector<FrameRecord> frames;
    frames.reserve(64);
    UnwindState state{fault.address, false, &frames};
    // Walks the stack of its caller, so it has to run on the faulting thread while the handler is
    // active.
    _Unwind_Backtrace(CollectFrame, &state);
    return frames;
}

uint32_t CurrentThreadId()
{
    // The same kernel id that OnFault puts in Fault::threadId, so the two can be compared.
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// Address 16 lies in the lowest page, which Linux normally keeps unmapped. The volatile qualifiers
// stop the compiler from dropping the store or reasoning about the pointer, and the abort keeps
// the noreturn promise should the write succeed.
__attribute__((no_sanitize("undefined"))) void RaiseAccessViolation()
{
    // Not null, so that no sanitizer check stands in for the fault itself.
    volatile int* volatile target = reinterpret_cast<int*>(uintptr_t{16});
    *target = 1;
    std::abort();
}

std::string SystemVersionText()
{
    utsname name{};
    if (uname(&name) != 0)
        return "Unknown Ver: ";
    return std::string(name.sysname) + " Ver: " + name.release + " " + name.machine + " Build " + name.version;
}

}  // namespace crash
