#pragma once
// One linked GL shader program. GL types stay out of the header: ids are plain unsigned ints.

#include <string>

namespace qor::engine::gfx {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; on failure `error` holds the program's name and the driver's log.
  bool Build(const char* name, const char* vertexSource, const char* fragmentSource,
             std::string& error);
  void Use() const;
  int Uniform(const char* name) const;  // -1 when the program has no such uniform
  unsigned Id() const { return _id; }

 private:
  unsigned _id = 0;
};

}  // namespace qor::engine::gfx
