// The argument vector posix_spawn takes: the executable's path, its arguments, then a null
// pointer, pointing into words this object keeps alive.
#pragma once

#include <string>
#include <vector>

namespace velumbra::platform {

class SpawnArguments {
 public:
  SpawnArguments(const std::string& executable, const std::vector<std::string>& arguments)
      : words_{executable} {
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    pointers_.reserve(words_.size() + 1);
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  SpawnArguments(const SpawnArguments&) = delete;
  SpawnArguments& operator=(const SpawnArguments&) = delete;

  char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace velumbra::platform
