using System.Collections;
using FenraEngine;

// Script classes the script-host unit tests build message-method tables for and call into
// (Runtime/Mono/MonoScriptTests.cpp, MonoUtilityTests.cpp).
namespace FenraEngineTests.Scripts
{
    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            yield return null;
        }
    }

    public class PlainStart : MonoBehaviour
    {
        void Start()
        {
        }
    }

    public class UpdateAsCoroutine : MonoBehaviour
    {
        IEnumerator Update()
        {
            yield return null;
        }
    }

    public class UpdateWithParameter : MonoBehaviour
    {
        void Update(int frame)
        {
        }
    }

    public class TriggerTakesComponent : MonoBehaviour
    {
        void OnTriggerEnter(Component other)
        {
        }
    }

    public class TriggerTakesBoxCollider : MonoBehaviour
    {
        void OnTriggerEnter(BoxCollider other)
        {
        }
    }

    public class TriggerTakesObject : MonoBehaviour
    {
        void OnTriggerEnter(object other)
        {
        }
    }

    public class PauseTakesBool : MonoBehaviour
    {
        void OnApplicationPause(bool paused)
        {
        }
    }

    public class PauseTakesInt : MonoBehaviour
    {
        void OnApplicationPause(int paused)
        {
        }
    }

    public class MessageWithTwoParameters : MonoBehaviour
    {
        void OnApplicationPause(bool paused, int extra)
        {
        }
    }

    public class ParameterlessMessageTakesOne : MonoBehaviour
    {
        void OnBecameVisible(int extra)
        {
        }
    }

    public class CollisionTakesCollider : MonoBehaviour
    {
        void OnCollisionEnter(Collider other)
        {
        }
    }

    public class RenderImageWrongParameters : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source)
        {
        }
    }

    public class RenderImage : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
        }
    }

    public class BaseScript : MonoBehaviour
    {
        public int calls;

        void Awake()
        {
        }

        protected void Update()
        {
            calls = 1;
        }
    }

    public class DerivedScript : BaseScript
    {
        new void Update()
        {
            calls = 2;
        }
    }

    public abstract class AbstractScript : MonoBehaviour
    {
    }

    public class NotAScript
    {
    }

    public class Asset : ScriptableObject
    {
        void OnEnable()
        {
        }
    }

    // Calls from the engine by name, with and without arguments.
    public class CallTarget : MonoBehaviour
    {
        public static int s_LastInt;
        public static string s_LastCall = "";

        void TakeInt(int value)
        {
            s_LastInt = value;
            s_LastCall = "TakeInt";
        }

        void NoParameters()
        {
            s_LastCall = "NoParameters";
        }

        void TwoParameters(int a, int b)
        {
        }

        void Throws()
        {
            Thrower.Fail();
        }

        static int Answer()
        {
            return 42;
        }
    }

    public static class Thrower
    {
        // Kept a frame of its own, so the trace shows where the exception came from.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        public static void Fail()
        {
            throw new System.InvalidOperationException("thrown on purpose");
        }
    }
}
