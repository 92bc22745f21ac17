// The reader that gives a MIME form as a request body.
#pragma once

#include <wexa/mime.h>

namespace wexa {

/// Rewinds the form, whose headers have been built, and makes it the source of the upload.
WEXAcode reader_use_mime(WEXA& transfer, wexa_mimepart& form);

} // namespace wexa
