#include "model/ObjectIdIndex.h"

namespace {
constexpr size_t kFirstSlots = 16;
}  // namespace

// Ids that count up (as a title's objects are read) take neighbouring slots
// in runs of sixteen, a few cache lines, instead of one line each; the runs
// spread over the table by multiplicative hashing of the rest of the id, so
// that ids stepping by any power of two spread too.
size_t ObjectIdIndex::Home(int32_t id) const {
  const uint32_t u = uint32_t(id);
  return size_t(((uint64_t(u >> 4) * 0x9E3779B97F4A7C15ull) >> shift_) + (u & 15)) & (slots_.size() - 1);
}

ObjectIdIndex::Holders* ObjectIdIndex::Find(int32_t id) {
  if (size_ == 0) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(id);; i = (i + 1) & mask) {
    Holders& slot = slots_[i];
    if (slot.count == 0) return nullptr;
    if (slot.id == id) return &slot;
  }
}

ObjectIdIndex::Holders& ObjectIdIndex::Enter(int32_t id) {
  // At most three quarters full, so that every probe ends at a free slot.
  if ((size_ + 1) * 4 > slots_.size() * 3) Grow(slots_.empty() ? kFirstSlots : slots_.size() * 2);
  const size_t mask = slots_.size() - 1;
  size_t i = Home(id);
  for (; slots_[i].count != 0; i = (i + 1) & mask)
    if (slots_[i].id == id) return slots_[i];
  ++size_;
  slots_[i] = Holders{nullptr, 0, id};
  return slots_[i];
}

void ObjectIdIndex::Erase(Holders* holders) {
  // The entries after the freed slot move back into it when their home lies
  // at or before it, so that no probe meets a gap before its id.
  const size_t mask = slots_.size() - 1;
  size_t gap = size_t(holders - slots_.data());
  for (size_t j = (gap + 1) & mask; slots_[j].count != 0; j = (j + 1) & mask) {
    const size_t home = Home(slots_[j].id);
    if (((j - home) & mask) >= ((j - gap) & mask)) {
      slots_[gap] = slots_[j];
      gap = j;
    }
  }
  slots_[gap] = Holders{};
  --size_;
}

void ObjectIdIndex::Reserve(size_t count) {
  size_t slots = slots_.empty() ? kFirstSlots : slots_.size();
  while (count * 4 > slots * 3) slots *= 2;
  if (slots != slots_.size()) Grow(slots);
}

void ObjectIdIndex::Clear() {
  std::vector<Holders>().swap(slots_);
  size_ = 0;
}

void ObjectIdIndex::Grow(size_t slots) {
  std::vector<Holders> old;
  old.swap(slots_);
  slots_.assign(slots, Holders{});
  shift_ = 64;
  for (size_t n = slots; n > 1; n >>= 1) --shift_;
  const size_t mask = slots - 1;
  for (const Holders& entry : old) {
    if (entry.count == 0) continue;
    size_t i = Home(entry.id);
    while (slots_[i].count != 0) i = (i + 1) & mask;
    slots_[i] = entry;
  }
}
