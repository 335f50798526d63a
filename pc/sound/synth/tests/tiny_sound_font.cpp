/*
 * Builds a minimal SoundFont 2 file in memory and writes it out in one go, so tests can have a
 * font with exactly the presets they ask for. Each table is a byte vector filled record by record
 * with the Put helpers; Chunk and List then wrap the tables into the nested RIFF layout. The
 * tables refer to each other by index and end in a terminal record, so adding a zone or generator
 * means adjusting the indices that follow it.
 */
#include "tiny_sound_font.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace pc::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, negative values in two's complement: -12000 is 0xD120 and goes out as 20 D1.
void Put16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, int(v & 0xFFFF));
  Put16(b, int(v >> 16));
}
void PutName(Bytes& b, const std::string& name) {
  // Names fill exactly 20 bytes, zero padded; at most 19 characters are kept, so a zero always
  // ends them.
  char field[20] = {};
  std::strncpy(field, name.c_str(), sizeof field - 1);
  b.insert(b.end(), field, field + sizeof field);
}
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b(id, id + 4);
  // The size counts the body alone, neither the eight header bytes nor the pad byte that keeps the
  // next chunk on an even offset.
  Put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}
Bytes List(const char* type, const std::vector<Bytes>& chunks) {
  Bytes body(type, type + 4);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("LIST", body);
}

}  // namespace

void WriteTinySoundFont(const std::filesystem::path& path,
                        const std::vector<std::pair<int, int>>& presets) {
  // Five periods of a square wave. At 48000 Hz a period of 40 frames is 1200 Hz, which is what key
  // 60, the sample's original key, sounds.
  constexpr int kSampleFrames = 200, kPeriod = 40;
  Bytes ifil, isng, inam;
  Put16(ifil, 2);
  Put16(ifil, 1);
  // The explicit lengths keep the trailing zeros, which a plain C string would lose.
  for (char c : std::string("EMU8000\0", 8)) isng.push_back(uint8_t(c));
  for (char c : std::string("tiny\0\0", 6)) inam.push_back(uint8_t(c));

  Bytes smpl;
  for (int i = 0; i < kSampleFrames; ++i) Put16(smpl, (i % kPeriod) < kPeriod / 2 ? 12000 : -12000);
  for (int i = 0; i < 46; ++i) Put16(smpl, 0);  // the zeros a SoundFont keeps after each sample

  // Every preset has one zone: the one instrument, whose one zone loops the sample.
  Bytes phdr, pbag, pmod(10, 0), pgen, inst, ibag, imod(10, 0), igen, shdr;
  // One zone and one generator per preset, so the same number serves as bag index and generator
  // index.
  int index = 0;
  for (auto [bank, program] : presets) {
    PutName(phdr, "tone " + std::to_string(bank) + ":" + std::to_string(program));
    Put16(phdr, program);
    Put16(phdr, bank);
    Put16(phdr, index);
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put16(pbag, index);
    Put16(pbag, 0);
    Put16(pgen, 41);  // instrument
    Put16(pgen, 0);
    ++index;
  }
  // A preset's zones run up to the next record's bag index, so the terminal record holds the
  // count: with two presets, the second owns bag 1 and ends at 2.
  PutName(phdr, "EOP");
  for (int i = 0; i < 3; ++i) Put16(phdr, i == 2 ? index : 0);
  for (int i = 0; i < 3; ++i) Put32(phdr, 0);
  Put16(pbag, index);
  Put16(pbag, 0);
  Put32(pgen, 0);

  PutName(inst, "square");
  Put16(inst, 0);
  PutName(inst, "EOI");
  Put16(inst, 1);
  Put16(ibag, 0);
  Put16(ibag, 0);
  // The terminal bag points past the zone's two generators.
  Put16(ibag, 2);
  Put16(ibag, 0);
  Put16(igen, 54);  // sample modes: loop
  Put16(igen, 1);
  // The sample generator has to be the last of its zone.
  Put16(igen, 53);  // sample
  Put16(igen, 0);
  Put32(igen, 0);

  PutName(shdr, "square");
  Put32(shdr, 0);
  Put32(shdr, kSampleFrames);
  // The loop runs from frame 40 to 160, three whole periods, so it repeats without a jump.
  Put32(shdr, kPeriod);
  Put32(shdr, kSampleFrames - kPeriod);
  Put32(shdr, 48000);
  shdr.push_back(60);  // original key
  shdr.push_back(0);
  Put16(shdr, 0);
  Put16(shdr, 1);  // mono
  PutName(shdr, "EOS");
  // Zeros fill the terminal record to the same 46 bytes as a real one: 20 + 5 x 4 + 3 x 2.
  for (int i = 0; i < 5; ++i) Put32(shdr, 0);
  Put16(shdr, 0);
  Put16(shdr, 0);
  Put16(shdr, 0);

  Bytes body = {'s', 'f', 'b', 'k'};
  // SoundFont readers expect the three lists, and the nine tables of the last, in this order. The
  // modulator tables hold only their blank terminal record but must be present.
  for (const Bytes& part :
       {List("INFO", {Chunk("ifil", ifil), Chunk("isng", isng), Chunk("INAM", inam)}),
        List("sdta", {Chunk("smpl", smpl)}),
        List("pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pmod", pmod),
                      Chunk("pgen", pgen), Chunk("inst", inst), Chunk("ibag", ibag),
                      Chunk("imod", imod), Chunk("igen", igen), Chunk("shdr", shdr)})}) {
    body.insert(body.end(), part.begin(), part.end());
  }
  Bytes file = Chunk("RIFF", body);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

}  // namespace pc::test
