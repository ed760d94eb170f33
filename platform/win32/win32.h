// The kernel calls the engine makes, with the names and contracts of the original platform,
// implemented on POSIX: files, the last-error code, the current folder, message boxes,
// debug break, process exit, global memory and page protection.
//
// Files: handles come from a table of this layer; a closed handle is never reused, so a stale
// one fails with ERROR_INVALID_HANDLE. Paths take '\' and '/' alike and fall back to a
// case-insensitive match for existing names (see winpath.h). Reads and writes loop over short
// counts; only a real failure is a failure.
// A read-only handle on a local regular file serves small reads from 64 KiB it read ahead, only
// while a read lease taken before the fill stands: the kernel breaks it before any other open
// for writing or truncation goes on, so every answer stays the file's own. The first lease
// makes the process handle SIGIO, unless the program handles that signal itself.
//
// Message boxes go to a host hook; without one the box is written to standard error and
// answered with a set default. Nothing here ever reads standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "wintypes.h"

#include <cstddef>

// Access rights.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

// Sharing modes (accepted; this layer does not enforce sharing between handles).
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;        // create; fails with ERROR_FILE_EXISTS when it exists
constexpr DWORD CREATE_ALWAYS = 2;     // create or truncate to 0 bytes
constexpr DWORD OPEN_EXISTING = 3;     // open; fails when missing
constexpr DWORD OPEN_ALWAYS = 4;       // open as it is, or create when missing
constexpr DWORD TRUNCATE_EXISTING = 5; // open and truncate; fails when missing

// File attributes (accepted, not stored).
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// SetFilePointer move methods and its failure value.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Last-error codes.
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_ACCESS = 12;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// Message box types, icons, modality and answers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Opens or creates a file. Returns INVALID_HANDLE_VALUE on failure, with the reason in
// GetLastError. A folder cannot be opened as a file (ERROR_ACCESS_DENIED).
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD attributes, HANDLE templateFile);
// Reads up to toRead bytes; *read gets the count (0 at end of file). FALSE only on failure.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes all toWrite bytes; *written gets the count. FALSE when not every byte could be
// written (*written then says how many were).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped);
// Moves the file pointer; returns its new low 32 bits, INVALID_SET_FILE_POINTER on failure.
// With high null the distance is a signed 32-bit offset.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
// Returns the file's size, low 32 bits (high bits into *high when given);
// INVALID_FILE_SIZE on failure.
DWORD GetFileSize(HANDLE file, LPDWORD high);
// Forces written data to the device. FALSE on failure.
BOOL FlushFileBuffers(HANDLE file);
// Closes a handle. The handle is given up even when the system's close fails (FALSE then).
BOOL CloseHandle(HANDLE object);

// The calling thread's last-error code, a Win32 code.
DWORD GetLastError();
void SetLastError(DWORD code);
// The Win32 code for a POSIX errno value.
DWORD win32ErrorFromErrno(int error);
// The system's text for a Win32 error code, as a box shows it to the user ("Access is
// denied."); a code without a text of its own gives "Error <code>.".
std::string win32ErrorText(DWORD code);

// Copies the current folder into buffer. Returns its length without the terminator, or, when
// the buffer is too small, the size needed including the terminator (buffer untouched);
// 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

// The host of message boxes: returns the answer (IDOK, IDCANCEL, ...).
using MessageBoxHook = int (*)(HWND owner, const char* text, const char* caption, UINT type);
// Installs the host (null removes it); returns the previous one.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);
// The answer of boxes shown without a host; 0 (the start value) answers as a user who
// dismisses the box does: its Escape answer, or for a box that Escape cannot close (Yes/No,
// Abort/Retry/Ignore) its default button's answer, as Enter gives it.
void setMessageBoxDefault(int answer);

// The buttons of a message box type, shared by every host so that all answer alike.
struct MessageBoxButton
{
    const char* label; // with its '&' mnemonic
    int answer;
};
struct MessageBoxButtons
{
    MessageBoxButton buttons[3];
    int count;
    // What Escape and the close box answer: IDCANCEL where there is a Cancel button, IDOK for
    // a lone OK; 0 for Yes/No and Abort/Retry/Ignore, which only a button ends.
    int escapeAnswer;
};
// The buttons of type (MB_TYPEMASK); an unknown type shows OK alone.
const MessageBoxButtons& messageBoxButtons(UINT type);
// The index of the default button (MB_DEFBUTTON1 ...): the first when the flag names a button
// the box does not have. Enter answers with it while it has the focus.
int messageBoxDefaultButton(UINT type);
// The default button's answer: what Enter gives when the box opens.
int messageBoxEnterAnswer(UINT type);
// What a user who dismisses the box gives: the Escape answer, else the Enter answer.
int messageBoxDismissAnswer(UINT type);
// Shows a box through the host; without one writes it to standard error and gives the default.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Stops in the debugger when one is attached; otherwise returns.
void DebugBreak();
// Flushes standard output and ends the process at once: no exit handlers run.
[[noreturn]] void ExitProcess(UINT exitCode);

// The POSIX descriptor behind a file handle, -1 for an invalid handle. For tests and for
// platform code that needs the descriptor itself.
int fileDescriptorOf(HANDLE file);
// The bytes a read handle holds read ahead of its file pointer (0 when none), -1 for an
// invalid handle. For tests: every other answer of the file calls is the same either way.
std::int64_t readAheadOf(HANDLE file);

// ---- Global memory ---------------------------------------------------------------------------
// Blocks of the kernel's global heap. A movable block is reached through its handle and
// locked for a pointer; handles come from a table of this layer and are never reused, so a
// stale one fails with ERROR_INVALID_HANDLE. A fixed block's handle is its address.

using HGLOBAL = HANDLE;
using SIZE_T = std::size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr DWORD ERROR_NOT_LOCKED = 158;

// A new block of bytes (zeroed with GMEM_ZEROINIT); null when memory runs out or the flags
// name anything else. A movable block of 0 bytes exists but has no memory: it locks to null.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's first byte; a movable block counts its locks. Null for a bad handle or a block
// of no memory.
LPVOID GlobalLock(HGLOBAL block);
// Takes one lock off a movable block: TRUE while it stays locked; FALSE once it is unlocked
// (last error NO_ERROR; a fixed block is never locked), or when it was not locked
// (ERROR_NOT_LOCKED) or the handle is bad.
BOOL GlobalUnlock(HGLOBAL block);
// Frees a block, locked or not: null on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's size in bytes; 0 for a bad handle or a block of no memory.
SIZE_T GlobalSize(HGLOBAL block);
// The handle of the block whose first byte a lock gave; null for any other address.
HGLOBAL GlobalHandle(LPCVOID memory);

// Page protections of VirtualProtect.
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD PAGE_EXECUTE_WRITECOPY = 0x80;

// Gives every page that holds a byte of address .. address + size - 1 the protection
// newProtect, and stores the first page's previous protection in *oldProtect. FALSE, with
// nothing changed, for a size of 0, no oldProtect or an unknown protection
// (ERROR_INVALID_PARAMETER) and when a page of the range is not mapped (ERROR_INVALID_ADDRESS).
BOOL VirtualProtect(LPVOID address, std::size_t size, DWORD newProtect, DWORD* oldProtect);

// Execute, read and write access to the pages that hold start .. start + size - 1, the
// previous protection discarded; non-zero on success, 0 on failure (a size below 1 included).
// The span routines do not call it on their own code, which stays read-only: they keep their
// per-call constants in data. It serves code that its caller mapped itself.
std::int32_t makeCodeWritable(void* start, std::int32_t size);
