// Makes the sample recorded project that tools/run-sample.sh opens in the
// converter: lumo_sample_project <folder>.

#include <stdio.h>

#include "core/FileUtil.h"
#include "core/TextConvert.h"
#include "tests/support/SampleProjects.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: lumo_sample_project <project folder>\n");
        return 2;
    }
    std::string folder = WideToAnsi(argv[1]);
    MakeDirectoryTree(folder);
    if (!sampleprojects::MakeSampleRecording(folder)) {
        fprintf(stderr, "lumo_sample_project: could not write the project in %ls\n", argv[1]);
        return 1;
    }
    printf("%ls\n", argv[1]);
    return 0;
}
