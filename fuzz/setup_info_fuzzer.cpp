// setup_info_fuzzer.cpp — libFuzzer target over the setup information file as the wizard reads
// it: the input is inflated (at most 1 MiB), read as INI text and its keys looked up; then the
// input itself is read as INI text, rewritten through a key write and read back. Any crash, leak
// or sanitizer report, or a written key that does not read back, is a finding.
#include "distribution/IniText.h"
#include "distribution/SetupInfo.h"
#include "winlib/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelvory::winlib::TMemoryStream packed, text;
    packed.Write(data, static_cast<int64_t>(size));
    packed.SetPosition(0);
    kelvory::distribution::UnpackSetupInfo(packed, text);
    if (text.GetSize() > kelvory::distribution::MaxSetupInfoSize) std::abort();
    const kelvory::distribution::TIniText info(text.GetBytes());
    for (const char* key :
         {kelvory::distribution::AppNameKey, kelvory::distribution::DestDirKey, kelvory::distribution::LicenseKey})
        (void)info.ReadString(kelvory::distribution::SetupSection, key);

    kelvory::distribution::TIniText ini(std::string_view(reinterpret_cast<const char*>(data), size));
    ini.WriteString("Setup", "App101", "value");
    const kelvory::distribution::TIniText again(ini.GetText());
    if (again.ReadString("Setup", "App101") != "value") std::abort();
    return 0;
}
