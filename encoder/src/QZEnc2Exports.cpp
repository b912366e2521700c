// The library's three entry points.
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "QZEncoder.h"

int qzenc2_init(void) {
    static std::once_flag once;
    // call_once sets the log level only once, even when several threads create encoders together.
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
    return 0;
}

IQZEnc2* Create_IQZEnc2(void) {
    qzenc2_init();
    return new QZEncoder();
}

// It is deleted as a QZEncoder, the type that Create_IQZEnc2 made.
void Destroy_IQZEnc2(IQZEnc2* encoder) { delete static_cast<QZEncoder*>(encoder); }
