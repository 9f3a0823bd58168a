/*
 * Returns the environment's message sink, else its own sink that drops messages.
 */
#include "core/source_context.h"

namespace seqlens {

SourceContext::SourceContext() = default;
SourceContext::~SourceContext() = default;

MessageSink& SourceContext::sink() { return env.sink ? *env.sink : nullSink_; }

}  // namespace seqlens
