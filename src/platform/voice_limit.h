#pragma once
// How many voices of one sound may sound at once, and which gives way to a new one.

namespace qor::engine {

enum class VoiceSteal {
  Oldest,    // the voice that started first ends: the newest request is always heard
  Quietest,  // the quietest voice ends, or the new one is not started when it would be quieter still
};

struct VoiceLimit {
  int maxVoices = 4;  // >= 1
  VoiceSteal steal = VoiceSteal::Oldest;
};

}  // namespace qor::engine
