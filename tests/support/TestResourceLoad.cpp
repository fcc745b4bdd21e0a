// The file-reading half of the resource-manager double, kept apart so that only the programs that
// load files through FileObject link against it.
#include "files/FileObject.h"
#include "support/TestResources.h"

namespace tvk::test {

namespace {

// Status 0 means the whole file was read and 1 means it did not open or came up short.
void ReadResourceFile(rmAsyncJob* job)
{
    auto* resource = static_cast<TestResource*>(job->getOwner());
    FileObject file(resource->name().c_str(), FOM_READ);
    if (!file.IsValid()) {
        job->status = 1;
        return;
    }
    resource->bytes.resize(file.GetFileSize());
    // An empty file skips the read and compares 0 with 0, so it loads successfully.
    const int read = resource->bytes.empty() ? 0 : file.Read(resource->bytes.data(), uint32_t(resource->bytes.size()));
    job->status = read == int(resource->bytes.size()) ? 0 : 1;
}

void FinishResourceLoad(rmAsyncJob* job)
{
    ResourceOwner* resource = job->getOwner();
    if (job->status == 0) resource->onFinishedLoading();
    else resource->onError();
}

}  // namespace

SPtrReference<TestResource> TestResourceManager::loadAsync(const std::string& name, uint32_t group, uint32_t order)
{
    SPtrReference<TestResource> resource = create(name);
    // The loading state is set before the push, because the job may run as soon as the loader has
    // it.
    resource->onStartLoading();
    rmAsyncJob* job = m_loader.allocateJob();
    job->Init(nullptr, &ReadResourceFile, &FinishResourceLoad, nullptr, group, order, 0);
    job->setOwner(resource.get());
    // A refused job never reaches FinishResourceLoad, so it is returned to the loader and the
    // error is marked here. The caller still gets a non-null resource.
    if (!m_loader.loadJobPush(job)) {
        m_loader.releaseJob(job);
        resource->onError();
    }
    return resource;
}

}  // namespace tvk::test
