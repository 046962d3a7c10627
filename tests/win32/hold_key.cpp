// Another Windows program holding a global key combination, for the tests of
// the overlay key: registers the combination given as MOD_ bits and a
// virtual-key code (hexadecimal), writes "held" (or "failed <error>"), and keeps
// it until its standard input closes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hold_key <modifiers> <virtual key>\n", stderr);
    return 2;
  }
  const auto modifiers = static_cast<UINT>(std::strtoul(argv[1], nullptr, 16));
  const auto key = static_cast<UINT>(std::strtoul(argv[2], nullptr, 16));
  // A thread's registration without a window: WM_HOTKEY would come to the thread.
  if (!RegisterHotKey(nullptr, 1, modifiers, key)) {
    std::printf("failed %lu\n", GetLastError());
    std::fflush(stdout);
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  UnregisterHotKey(nullptr, 1);
  return 0;
}
