using FenraEngine;

// Two script classes of one name in two namespaces: a source that names the class alone must say which.
namespace FenraEngineTests.Authoring
{
    public class Twin : MonoBehaviour
    {
        public int side = 1;
    }
}

namespace FenraEngineTests.AuthoringOther
{
    public class Twin : MonoBehaviour
    {
        public int side = 2;
    }
}
