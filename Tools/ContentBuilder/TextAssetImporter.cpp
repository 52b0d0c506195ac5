// The text asset importer: any file, its bytes as they are, become the asset's text.

#include "Tools/ContentBuilder/AssetImporter.h"

bool ImportTextAsset(ImportRequest& request)
{
    FieldValue* script = request.Field("m_Script", FieldShape::Text);
    if (script == nullptr)
        return false;
    script->text.assign(request.bytes.begin(), request.bytes.end());
    return true;
}
