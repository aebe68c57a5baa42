// The outcome names, shared by every HTTP client (the desktop's and the web's).
#include "platform/http_client.h"

namespace qor::engine {

const char* HttpOutcomeName(HttpOutcome outcome) {
  switch (outcome) {
    case HttpOutcome::Success: return "success";
    case HttpOutcome::ConnectionError: return "connection error";
    case HttpOutcome::ProtocolError: return "protocol error";
    case HttpOutcome::DataError: return "data error";
  }
  return "unknown";
}

}  // namespace qor::engine
