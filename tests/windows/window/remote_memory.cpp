/*
 * Reserves a block inside the process that owns a window and copies bytes into and out of it; when
 * a constructor step fails, base_ stays or becomes null, and Valid, Write and Read then return
 * false.
 */
#include "tests/windows/window/remote_memory.h"

#include <vector>

namespace korvel::win32 {

RemoteMemory::RemoteMemory(HWND window, std::size_t size) {
  DWORD pid = 0;
  if (window == nullptr || GetWindowThreadProcessId(window, &pid) == 0)
    return;
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process_ == nullptr)
    return;
  base_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  // Fresh pages are zeroed; written once more, so no reader depends on that.
  const std::vector<char> zeros(size, '\0');
  if (base_ != nullptr && !Write(0, zeros.data(), size)) {
    VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
    // Null keeps the destructor from freeing the block twice; the process handle stays open until
    // then.
    base_ = nullptr;
  }
}

RemoteMemory::~RemoteMemory() {
  // The block goes first, since freeing it needs the process handle.
  if (base_ != nullptr)
    VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
  if (process_ != nullptr)
    CloseHandle(process_);
}

bool RemoteMemory::Write(std::size_t offset, const void* data, std::size_t size) const {
  return base_ != nullptr && WriteProcessMemory(process_, At(offset), data, size, nullptr) != FALSE;
}

bool RemoteMemory::Read(std::size_t offset, void* data, std::size_t size) const {
  return base_ != nullptr && ReadProcessMemory(process_, At(offset), data, size, nullptr) != FALSE;
}

}  // namespace korvel::win32
