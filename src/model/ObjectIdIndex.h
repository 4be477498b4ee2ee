// The title's objects by id: one flat table (open addressing, linear
// probing), so that indexing an object allocates nothing and a large title's
// index is one block instead of a node per object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseObject;

class ObjectIdIndex {
 public:
  // How many indexed objects carry an id, and the one last found for it
  // (null: to be looked up in the tree). A slot of the table: free while its
  // count is 0, as an id in the index has a holder.
  struct Holders {
    CBaseObject* found = nullptr;
    uint32_t count = 0;
    int32_t id = 0;
  };

  // The holders of `id`; null when no object carries it.
  Holders* Find(int32_t id);
  // The holders of `id`, entered with a count of 0 when new: the caller
  // counts its holder before any other call.
  Holders& Enter(int32_t id);
  // Takes out what Find or Enter answered.
  void Erase(Holders* holders);
  // Room for `count` ids without growing.
  void Reserve(size_t count);
  // Takes every id out and gives the table back.
  void Clear();
  bool Empty() const { return size_ == 0; }
  size_t Size() const { return size_; }

 private:
  size_t Home(int32_t id) const;
  void Grow(size_t slots);

  std::vector<Holders> slots_;
  size_t size_ = 0;
  unsigned shift_ = 64;  // 64 less the table's size in bits
};
