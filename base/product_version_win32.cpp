// Windows: the running program's version comes from the version resource of its own file, as
// the system's installer and Explorer show it.
#include <windows.h>

#include <vector>

#include "base/product_version.h"
#include "base/version_resource_win32.h"

ProductVersion ReadVersionResource(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return ProductVersion{};
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return ProductVersion{};
  void* block = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", &block, &length) || block == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return ProductVersion{};
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
  if (info->dwSignature != 0xFEEF04BD) return ProductVersion{};
  return ProductVersion{HIWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionMS),
                        HIWORD(info->dwProductVersionLS), LOWORD(info->dwProductVersionLS), true};
}

std::wstring OwnProgramPath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A path that filled the buffer may have been cut short.
    if (length < path.size()) return std::wstring(path.data(), length);
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

// The resource is what the system shows for the file, so the version handed over is not needed.
void SetProductVersion(const ProductVersion&) {}

// The file does not change while it runs: read once.
ProductVersion RunningProductVersion() {
  static const ProductVersion version = ReadVersionResource(OwnProgramPath());
  return version;
}
