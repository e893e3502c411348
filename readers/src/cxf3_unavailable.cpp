// CxF3 in a build without expat (the Windows cross builds: Debian packages
// expat for the build machine only). Format detection still knows a CxF3
// document, so that it is refused for what it is rather than misread as CSV.
#include "source.h"

namespace spektrel::readers {

std::unique_ptr<SampleSource> OpenCxf3(Input&, ReadContext& context) {
    context.Fail(0, "",
                 "a CxF3 document, but this build of the readers has no CxF3 reader (it was built without "
                 "expat); save the measurements as CGATS, ArgyllCMS or CSV, or read them with a build that "
                 "has one");
}

}  // namespace spektrel::readers
