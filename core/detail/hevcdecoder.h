#pragma once

namespace brevo::heif
{

// Makes libheif decode HEVC through libde265 on the calling thread, with no
// worker thread of libde265's own: one that cannot be started leaves libde265
// waiting for it for ever. Call once, after heif_init().
void registerHevcDecoder();

} // namespace brevo::heif
