#include "tolvane_engine/playback_control/session_mix.hpp"

namespace tolvane_engine {

SessionMix session_mix(const ProjectState& session) {
  return SessionMix{session.mixer, session.practice(), playback_length_ms(session)};
}

}  // namespace tolvane_engine
