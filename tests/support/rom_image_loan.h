#pragma once

#include <cstdint>
#include <cstring>

#include "machine/machine_state.h"

namespace brimtone::test {

// Keeps the loader's ROM image and bank slots while a test lends the machine
// a ROM of its own, and gives them back when it goes.
class RomImageLoan {
 public:
  RomImageLoan()
      : image_(machine.romImage), capacity_(machine.romCapacity), bankCount_(machine.bankCount) {
    std::memcpy(slots_, machine.bankSlots, sizeof slots_);
  }
  ~RomImageLoan() {
    machine.romImage = image_;
    machine.romCapacity = capacity_;
    machine.bankCount = bankCount_;
    std::memcpy(machine.bankSlots, slots_, sizeof slots_);
  }
  RomImageLoan(const RomImageLoan&) = delete;
  RomImageLoan& operator=(const RomImageLoan&) = delete;

 private:
  uint8_t* image_;
  int32_t capacity_;
  int32_t bankCount_;
  const uint8_t* slots_[8];
};

}  // namespace brimtone::test
