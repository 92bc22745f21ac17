/* libwexa moves data to and from URLs. This header brings in the whole public interface. */
#ifndef WEXA_WEXA_H
#define WEXA_WEXA_H

#include <wexa/callbacks.h>
#include <wexa/codes.h>
#include <wexa/easy.h>
#include <wexa/info.h>
#include <wexa/library.h>
#include <wexa/mime.h>
#include <wexa/multi.h>
#include <wexa/options.h>
#include <wexa/print.h>
#include <wexa/share.h>
#include <wexa/types.h>
#include <wexa/url.h>
#include <wexa/values.h>
#include <wexa/version.h>

#endif
