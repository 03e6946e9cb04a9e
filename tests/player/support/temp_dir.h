// A private temporary directory for one test, removed with its contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path()/name
  std::string File(const std::string& name) const;
  // Writes the bytes to path()/name (directories along the way are made).
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> Read(const std::string& name) const;

 private:
  std::string path_;
};

// The names in a directory (without "." and ".."), sorted; empty when it
// cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir);
// Whether path is a directory that holds nothing.
bool IsEmptyDirectory(const std::string& path);
