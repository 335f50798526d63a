// The batch file each device gets, read as the launcher and the editor read it: the launcher
// finds the editor on its last line, and the options there put the editor on the device's path,
// port and instrument set, which its title bar names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/launcher.h"
#include "editor/editor.h"
#include "editor/session/command_line.h"
#include "editor/session/startup.h"
#include "pc/dos_psp.h"
#include "setup/devices.h"

namespace setup {
namespace {

// One row of the table: the answers given in the setup (device, digit) and what must come out at
// each later stage, from the programs started to the title bar.
struct DeviceCase {
  const char* name;
  Device device;
  // Middle hex digit of the base port: 2 means 0x320, 9 means 0x390. The AWE32 row has one too,
  // but expects no MPU-401 path from it.
  uint8_t digit;
  std::vector<std::string> programs;  // what the launcher starts, in order
  uint8_t useMpu;
  uint16_t mpuPort;  // only on the MPU-401 path
  song::InstrumentSet instrumentSet;
  // Compared only over its own length from column 0, so it includes the leading blank and says
  // nothing of what follows on the row.
  std::string title;
};

// Test names and messages show the case by its name.
void PrintTo(const DeviceCase& c, std::ostream* out) {
  *out << c.name;
}

class BatchToEditor : public testing::TestWithParam<DeviceCase> {};

// Lays the arguments out as DOS leaves them in the PSP: a length byte, the text, then a carriage
// return.
std::vector<uint8_t> TailOf(const std::vector<std::string>& arguments) {
  std::string tail = pc::BuildCommandTail(arguments);
  // The count leaves out the carriage return: a tail of 12 characters becomes 14 bytes, the first
  // of them 12. One byte can count no more than 255.
  std::vector<uint8_t> bytes{uint8_t(tail.size())};
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  bytes.push_back('\r');
  return bytes;
}

// Follows one answer through the whole chain. For the Gravis with digit 2 the last line is
// "@NOTEWR /MIDI320 /GM"; its arguments become a command tail, which must parse to the MPU-401
// path, port 0x320 and the GM set.
TEST_P(BatchToEditor, TheEditorTakesTheDevicesPath) {
  const DeviceCase& c = GetParam();
  std::vector<cli::BatchCommand> commands = cli::ParseBatchFile(BatchText(c.device, c.digit));
  std::vector<std::string> programs;
  for (const cli::BatchCommand& command : commands) programs.push_back(command.program);
  // Stops the case on a mismatch, because back() below needs a list that is not empty; every
  // expected list ends with NOTEWR.
  ASSERT_EQ(programs, c.programs);
  cli::InstallLayout layout{"/opt/nw"};
  // The helpers, such as MEGAEM, must resolve too, not just the editor.
  for (const std::string& program : programs) EXPECT_NE(cli::HostProgramFor(layout, program), "");
  ASSERT_EQ(cli::HostProgramFor(layout, programs.back()), layout.Editor());

  // The tail is a temporary that dies at the end of this statement, so the result must not point
  // into it.
  editor::CommandLineResult options =
      editor::ParseCommandLine(TailOf(commands.back().arguments).data());
  ASSERT_FALSE(options.malformed);
  EXPECT_EQ(options.mode.useMpu, c.useMpu);
  // The AWE32 row's port of 0 is never compared.
  if (c.useMpu) {
    EXPECT_EQ(options.mode.mpuPort, c.mpuPort);
  }
  EXPECT_EQ(options.mode.instrumentSet, c.instrumentSet);

  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  // Declared before the editor, so it is destroyed after it.
  pc::Machine machine(config);
  editor::Editor program(machine);
  // Must come before the screen is set up, as the title drawn there depends on the mode.
  program.midiMode = options.mode;
  editor::SetupTextScreen(program);
  const uint8_t* page = machine.memory.At(pc::kTextSegment);
  std::string title;
  // A text cell is two bytes, character then attribute, so column x of the top row is at byte x *
  // 2.
  for (size_t x = 0; x < c.title.size(); ++x) title += char(page[x * 2]);
  EXPECT_EQ(title, c.title);
}

// AWE32 and MT32 share digit 3, yet only the MT32 row expects port 0x330.
INSTANTIATE_TEST_SUITE_P(Devices, BatchToEditor,
                         testing::Values(DeviceCase{"Awe32",
                                                    Device::Awe32,
                                                    3,
                                                    {"INTRO", "NOTEWR"},
                                                    0,
                                                    0,
                                                    song::InstrumentSet::GS,
                                                    " Sound Blaster AWE32 Notewright V1"},
                                         DeviceCase{"Gravis",
                                                    Device::GravisUltrasound,
                                                    2,
                                                    {"INTRO", "MEGAEM", "EMUSET", "NOTEWR"},
                                                    1,
                                                    0x320,
                                                    song::InstrumentSet::GM,
                                                    " Roland MPU401 Notewright V1"},
                                         DeviceCase{"Mt32",
                                                    Device::RolandMt32,
                                                    3,
                                                    {"INTRO", "NOTEWR"},
                                                    1,
                                                    0x330,
                                                    song::InstrumentSet::MT32,
                                                    " Roland MPU401 Notewright V1"},
                                         DeviceCase{"Mpu401",
                                                    Device::Mpu401,
                                                    0,
                                                    {"INTRO", "NOTEWR"},
                                                    1,
                                                    0x300,
                                                    song::InstrumentSet::GM,
                                                    " Roland MPU401 Notewright V1"},
                                         DeviceCase{"Mpu401AtNine",
                                                    Device::Mpu401,
                                                    9,
                                                    {"INTRO", "NOTEWR"},
                                                    1,
                                                    0x390,
                                                    song::InstrumentSet::GM,
                                                    " Roland MPU401 Notewright V1"}),
                         [](const testing::TestParamInfo<DeviceCase>& info) {
                           // GoogleTest needs these names unique and made of letters and digits,
                           // hence "Mpu401AtNine" for the second MPU-401 row.
                           return info.param.name;
                         });

}  // namespace
}  // namespace setup
