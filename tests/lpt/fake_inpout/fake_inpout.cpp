// A stand-in for the InpOut port driver's DLL: the two calls the program
// uses, on 64 KiB of pretend I/O space, so that a test sees each address and
// byte arrive as passed. Built for Windows only, beside the core tests.

namespace {
unsigned char g_ports[65536];
}

extern "C" __declspec(dllexport) short __stdcall Inp32(short address) {
    return g_ports[static_cast<unsigned short>(address)];
}

extern "C" __declspec(dllexport) void __stdcall Out32(short address, short value) {
    g_ports[static_cast<unsigned short>(address)] = static_cast<unsigned char>(value);
}
