using System;
using System.Collections;
using FenraEngine;

// Script components the behaviour, message, coroutine and invoke tests put on game objects. Each one writes what the
// engine made it do into the journal, under the label of its class.
namespace FenraEngineTests.Behaviours
{
    public class Lifecycle : MonoBehaviour
    {
        void Awake()
        {
            Journal.Add("Lifecycle", "Awake");
        }

        void OnEnable()
        {
            Journal.Add("Lifecycle", "OnEnable");
        }

        void Start()
        {
            Journal.Add("Lifecycle", "Start@" + NativeHooks.Phase());
        }

        void Update()
        {
            Journal.Add("Lifecycle", "Update");
        }

        void LateUpdate()
        {
            Journal.Add("Lifecycle", "LateUpdate");
        }

        void OnDisable()
        {
            Journal.Add("Lifecycle", "OnDisable");
        }

        void OnDestroy()
        {
            Journal.Add("Lifecycle", "OnDestroy");
        }
    }

    // Every pass a behaviour can first be called in; Start notes the pass it ran inside.
    public class EveryPass : MonoBehaviour
    {
        void Start()
        {
            Journal.Add("EveryPass", "Start@" + NativeHooks.Phase());
        }

        void Update()
        {
            Journal.Add("EveryPass", "Update");
        }

        void FixedUpdate()
        {
            Journal.Add("EveryPass", "FixedUpdate");
        }

        void LateUpdate()
        {
            Journal.Add("EveryPass", "LateUpdate");
        }

        void OnGUI()
        {
            Journal.Add("EveryPass", "OnGUI");
        }
    }

    public class DisablesInAwake : MonoBehaviour
    {
        void Awake()
        {
            Journal.Add("DisablesInAwake", "Awake");
            enabled = false;
        }

        void OnEnable()
        {
            Journal.Add("DisablesInAwake", "OnEnable");
        }

        void Start()
        {
            Journal.Add("DisablesInAwake", "Start");
        }

        void Update()
        {
            Journal.Add("DisablesInAwake", "Update");
        }

        void OnGUI()
        {
            Journal.Add("DisablesInAwake", "OnGUI");
        }
    }

    public class CoroutineStartScript : MonoBehaviour
    {
        IEnumerator Start()
        {
            Journal.Add("CoroutineStart", "Start-begin");
            yield return null;
            Journal.Add("CoroutineStart", "Start-end");
        }

        void Update()
        {
            Journal.Add("CoroutineStart", "Update");
        }
    }

    public class MainThenStart : MonoBehaviour
    {
        void Main()
        {
            Journal.Add("MainThenStart", "Main");
        }

        void Start()
        {
            Journal.Add("MainThenStart", "Start");
        }
    }

    public class OnlyUpdate : MonoBehaviour
    {
        void Update()
        {
        }
    }

    public class FixedAndGUI : MonoBehaviour
    {
        void FixedUpdate()
        {
        }

        void OnGUI()
        {
        }
    }

    public class LateAndRenderObject : MonoBehaviour
    {
        void LateUpdate()
        {
        }

        void OnRenderObject()
        {
        }
    }

    public class NoMessages : MonoBehaviour
    {
        public void Helper()
        {
        }
    }

    public interface IReceiver
    {
        void Receive();
    }

    public class ReceiverBase : MonoBehaviour
    {
    }

    // The message methods of the message tests, with the values they received.
    public class MessageReceiver : ReceiverBase, IReceiver
    {
        public string label = "MessageReceiver";
        public object lastValue;

        public void Receive()
        {
            Journal.Add(label, "Receive");
        }

        void TakeFloat(float value)
        {
            lastValue = value;
            Journal.Add(label, "TakeFloat");
        }

        void TakeInt(int value)
        {
            lastValue = value;
            Journal.Add(label, "TakeInt");
        }

        void TakeDouble(double value)
        {
            lastValue = value;
            Journal.Add(label, "TakeDouble");
        }

        void TakeObject(object value)
        {
            lastValue = value;
            Journal.Add(label, "TakeObject");
        }

        void TakeString(string value)
        {
            lastValue = value;
            Journal.Add(label, "TakeString");
        }

        void TwoParameters(int a, int b)
        {
            Journal.Add(label, "TwoParameters");
        }

        void Throw()
        {
            Journal.Add(label, "Throw");
            FenraEngineTests.Scripts.Thrower.Fail();
        }

        IEnumerator Routine()
        {
            Journal.Add(label, "Routine-begin");
            yield return null;
            Journal.Add(label, "Routine-end");
        }
    }

    public class SecondReceiver : MonoBehaviour
    {
        void Throw()
        {
            Journal.Add("SecondReceiver", "Throw");
        }

        public void Receive()
        {
            Journal.Add("SecondReceiver", "Receive");
        }
    }

    // Engine messages through System.Object parameters: the values arrive boxed.
    public class ObjectMessages : MonoBehaviour
    {
        public object level;
        public object pause;
        public object jointBreak;

        void OnLevelWasLoaded(object value)
        {
            level = value;
        }

        void OnApplicationPause(object value)
        {
            pause = value;
        }

        void OnJointBreak(object value)
        {
            jointBreak = value;
        }
    }

    public class TypedMessages : MonoBehaviour
    {
        public int level;
        public bool pause;
        public float jointBreak;
        public int visible;
        public int willRender;

        void OnLevelWasLoaded(int value)
        {
            level = value;
        }

        void OnApplicationPause(bool value)
        {
            pause = value;
        }

        void OnJointBreak(float value)
        {
            jointBreak = value;
        }

        void OnBecameVisible()
        {
            visible++;
        }

        void OnWillRenderObject()
        {
            willRender++;
        }

        IEnumerator OnApplicationQuit()
        {
            Journal.Add("TypedMessages", "Quit-begin");
            yield return null;
            Journal.Add("TypedMessages", "Quit-end");
        }

        void OnControllerColliderHit(GameObject hit)
        {
            Journal.Add("TypedMessages", "Hit " + hit.name);
        }
    }

    // Coroutines of the coroutine tests; each notes the frame and the phase it resumed in.
    public class Runner : MonoBehaviour
    {
        public static string Where()
        {
            return NativeHooks.FrameCount() + "/" + NativeHooks.Phase();
        }

        public IEnumerator ThreeNulls()
        {
            Journal.Add("Runner", "part1@" + NativeHooks.FrameCount());
            yield return null;
            Journal.Add("Runner", "part2@" + NativeHooks.FrameCount());
            yield return null;
            Journal.Add("Runner", "part3@" + NativeHooks.FrameCount());
            yield return null;
            Journal.Add("Runner", "part4@" + NativeHooks.FrameCount());
        }

        public IEnumerator NoYield()
        {
            Journal.Add("Runner", "whole body");
            yield break;
        }

        public IEnumerator Yield(object value, string label)
        {
            yield return value;
            Journal.Add("Runner", label + "@" + NativeHooks.Phase());
        }

        public IEnumerator Seconds(float seconds)
        {
            Journal.Add("Runner", "wait@" + NativeHooks.Time().ToString("0.000"));
            yield return new WaitForSeconds(seconds);
            Journal.Add("Runner", "resumed@" + NativeHooks.Time().ToString("0.000"));
        }

        public IEnumerator Frames(int count, string label)
        {
            for (int i = 0; i < count; i++)
                yield return null;
            Journal.Add("Runner", label + " done@" + NativeHooks.FrameCount());
        }

        public IEnumerator Loop(string label)
        {
            while (true)
            {
                Journal.Add("Runner", label);
                yield return null;
            }
        }

        public IEnumerator ThrowsAfterOneFrame()
        {
            yield return null;
            FenraEngineTests.Scripts.Thrower.Fail();
            Journal.Add("Runner", "after the throw");
        }

        public IEnumerator ByName(int value)
        {
            Journal.Add("Runner", "ByName " + value);
            yield return null;
            Journal.Add("Runner", "ByName end");
        }

        IEnumerator EndOfFrame()
        {
            yield return new WaitForEndOfFrame();
            Journal.Add("Runner", "end of frame");
        }

        IEnumerator WaitsOn(Coroutine other)
        {
            yield return other;
            Journal.Add("Runner", "WaitsOn resumed");
        }
    }

    // An enumerator without the methods a coroutine needs under their plain names.
    public sealed class HiddenEnumerator : IEnumerator
    {
        bool IEnumerator.MoveNext()
        {
            return false;
        }

        void IEnumerator.Reset()
        {
        }

        object IEnumerator.Current
        {
            get { return null; }
        }
    }

    public class AssetScript : ScriptableObject
    {
        void Awake()
        {
            Journal.Add("AssetScript", "Awake");
        }

        void OnEnable()
        {
            Journal.Add("AssetScript", "OnEnable");
        }

        void OnDisable()
        {
            Journal.Add("AssetScript", "OnDisable");
        }

        void OnDestroy()
        {
            Journal.Add("AssetScript", "OnDestroy");
        }
    }

    // The script of the script-asset destruction test: its asset is destroyed, so no other test uses it.
    public class Disposable : MonoBehaviour
    {
        void Tick()
        {
            Journal.Add("Disposable", "Tick");
        }

        void Update()
        {
            Journal.Add("Disposable", "Update");
        }
    }

    public class InvokeBase : MonoBehaviour
    {
        public int baseCalls;

        void FromBase()
        {
            baseCalls++;
        }
    }

    public class Invoker : InvokeBase
    {
        public int calls;
        public int otherCalls;

        void Tick()
        {
            calls++;
            Journal.Add("Invoker", "Tick@" + NativeHooks.Time().ToString("0.00"));
        }

        void Other()
        {
            otherCalls++;
        }

        void WithParameter(int value)
        {
            calls += 1000;
        }
    }
}
