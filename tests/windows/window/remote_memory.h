// Memory in another process, for the messages whose argument points at memory (a list's
// item, a header's rectangle, a tooltip's text): the control reads and writes it there, and
// the driver copies it in and out.
#pragma once

#include <windows.h>

#include <cstddef>

namespace korvel::win32 {

class RemoteMemory {
 public:
  // `size` bytes in the process that owns `window`, zeroed; Valid() is false when the
  // process cannot be opened or gives no memory.
  RemoteMemory(HWND window, std::size_t size);
  ~RemoteMemory();
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool Valid() const { return base_ != nullptr; }
  // The address `offset` bytes in, as the other process sees it.
  void* At(std::size_t offset) const { return static_cast<char*>(base_) + offset; }
  LPARAM Param(std::size_t offset = 0) const { return reinterpret_cast<LPARAM>(At(offset)); }
  bool Write(std::size_t offset, const void* data, std::size_t size) const;
  bool Read(std::size_t offset, void* data, std::size_t size) const;

 private:
  HANDLE process_ = nullptr;
  void* base_ = nullptr;
};

}  // namespace korvel::win32
