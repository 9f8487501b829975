// The resource loader's pending bundle creations.
#include "resources/ResourceLoader.h"

#include <utility>

ResourceLoader::BundleRequestSet ResourceLoader::LoadingBundleReqSet()
{
    return std::exchange(s_loadingBundleReqSet, {});
}

void ResourceLoader::AddLoadingBundleReq(std::shared_ptr<AssetBundleCreateRequest> request)
{
    s_loadingBundleReqSet.insert(std::move(request));
}
