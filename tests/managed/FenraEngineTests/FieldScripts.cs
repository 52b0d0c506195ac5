using System;
using System.Collections.Generic;
using FenraEngine;

// Script classes whose fields the script-field unit tests store, read and copy
// (Runtime/Mono/ScriptFieldTransferTests.cpp and the fuzzer beside it).
namespace FenraEngineTests.Fields
{
    public enum ByteKind : byte
    {
        Low,
        High = 200,
    }

    public enum IntKind
    {
        First,
        Second,
        Third = -5,
    }

    public enum LongKind : long
    {
        Huge = 1L << 40,
    }

    [Serializable]
    public class Inner
    {
        public int number = 7;
        public string label = "inner";

        public Inner()
        {
        }

        public Inner(int value)
        {
            number = value;
        }
    }

    [Serializable]
    public class SelfHolder
    {
        public int value;
        public SelfHolder next;
    }

    public class NotSerializable
    {
        public int number;
    }

    // One field of every accepted kind, in the order the tests expect them, between fields that are never stored.
    public class EveryKind : MonoBehaviour
    {
        public bool first;
        public bool second;
        public byte small;
        public int whole = 42;
        public float real = 1.5f;
        public double precise = 2.25;
        public string text = "hello";
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Quaternion rotation;
        public Rect area;
        public Matrix4x4 matrix;
        public Color tint;
        public Color32 tint32;
        public LayerMask mask;
        public IntKind intKind;
        public ByteKind byteKind;
        public Transform target;
        public Texture2D texture;
        public Inner inner;
        public int[] ints;
        public List<float> floats;
        public byte[] bytes;
        public bool[] flags;
        public string[] texts;
        public List<Vector3> points;
        public Matrix4x4[] matrices;
        public Transform[] targets;
        public List<Inner> inners;
        public ByteKind[] byteKinds;
        public List<IntKind> intKinds;
        public SelfHolder chain;
        public EveryKind sibling;
        public AnimationCurve curve;

        // Never stored.
        public long skipLong;
        public uint skipUInt;
        public short skipShort;
        public char skipChar;
        public sbyte skipSByte;
        public static int skipStatic;
        public const int skipConst = 1;
        public readonly int skipReadOnly = 3;
        [NonSerialized] public int skipNonSerialized;
        private int skipPrivate;
        protected int skipProtected;
        internal int skipInternal;
        public Dictionary<int, int> skipDictionary;
        public List<List<int>> skipListOfLists;
        public int[,] skipGrid;
        public NotSerializable skipNotSerializable;
        public System.Text.StringBuilder skipLibraryClass;
        public Bounds skipBounds;
        public object skipObject;
        public long[] skipLongs;
        public LongKind skipLongEnum;

        public int Unused()
        {
            return skipPrivate + skipProtected + skipInternal;
        }

        // Values unlike every default, for the round trips.
        public void Fill(Transform other)
        {
            first = true;
            second = true;
            small = 201;
            whole = -7;
            real = 0.25f;
            precise = -1e300;
            text = "h\u00e9llo";
            v2 = new Vector2(1, 2);
            v3 = new Vector3(3, 4, 5);
            v4 = new Vector4(6, 7, 8, 9);
            rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            area = new Rect(1, 2, 3, 4);
            matrix = Matrix4x4.identity;
            matrix.m03 = 12;
            tint = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            tint32 = new Color32(1, 2, 3, 4);
            mask.value = 0x55;
            intKind = IntKind.Third;
            byteKind = ByteKind.High;
            target = other;
            inner = new Inner(11);
            ints = new int[] {1, -2, 3};
            floats = new List<float> {0.5f, 1.5f};
            bytes = new byte[] {9, 8, 7, 6, 5};
            flags = new bool[] {true, false, true};
            texts = new string[] {"a", null, "ccc"};
            points = new List<Vector3> {new Vector3(1, 1, 1), new Vector3(2, 2, 2)};
            matrices = new Matrix4x4[] {matrix};
            targets = new Transform[] {other, null};
            inners = new List<Inner> {new Inner(1), new Inner(2)};
            byteKinds = new ByteKind[] {ByteKind.High};
            intKinds = new List<IntKind> {IntKind.Second, IntKind.Third};
            curve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(2, 3));
        }
    }

    public class PrivateBase : MonoBehaviour
    {
        private int basePrivate;
        [SerializeField] private int baseKept;
        public int basePublic;

        public int Sum()
        {
            return basePrivate + baseKept;
        }
    }

    [SerializePrivateVariables]
    public class PrivateDerived : PrivateBase
    {
        private int derivedPrivate;
        protected int derivedProtected;
        internal int derivedInternal;
        public int derivedPublic;
        [SerializeField] private static int derivedStatic;

        public int Total()
        {
            return derivedPrivate + derivedProtected + derivedInternal + derivedStatic;
        }
    }

    [Serializable]
    public class NestA
    {
        public int a;
        public NestB b;
        public int afterB;
    }

    [Serializable]
    public class NestB
    {
        public int b;
        public NestA a;
        public int afterA;
    }

    public class MutualNesting : MonoBehaviour
    {
        public NestA start;
    }

    public class PointList : MonoBehaviour
    {
        public List<Vector3> points = new List<Vector3>();
    }

    public class PointArray : MonoBehaviour
    {
        public Vector3[] points;
    }

    public class Containers : MonoBehaviour
    {
        public List<int> numbers;
        public Inner[] inners;
        public MonoBehaviour other;

        public void Fill()
        {
            numbers = new List<int> {1, 2, 3};
            inners = new Inner[] {new Inner(1), new Inner(2)};
        }

        public void MakeRoom(int innerCount)
        {
            numbers = new List<int>(8);
            inners = new Inner[innerCount];
            for (int i = 0; i < innerCount; i++)
                inners[i] = new Inner(100 + i);
        }

        public void LeaveGap()
        {
            inners = new Inner[] {null, new Inner(5)};
        }
    }

    // One stored field each: the count checks of the read pass.
    public class OneIntList : MonoBehaviour
    {
        public List<int> values;
    }

    public class OneString : MonoBehaviour
    {
        public string values;
    }

    public class OneInnerArray : MonoBehaviour
    {
        public Inner[] values;
    }

    public class OneReferenceArray : MonoBehaviour
    {
        public Transform[] values;
    }

    public class OneFloatArray : MonoBehaviour
    {
        public float[] values;
    }

    public class OneVector3Array : MonoBehaviour
    {
        public Vector3[] values;
    }

    public class LongEnumHolder : MonoBehaviour
    {
        public int before = 1;
        public LongKind kind;
        public int after = 2;
    }

    // The scene test's script: values authored in the scene, checked when Awake runs.
    public class AuthoredValues : MonoBehaviour
    {
        public int count = 1;
        public int score;
        public string title = "default";
        public List<Vector3> path;
        public AnimationCurve curve;
        public Transform child;
        public Transform outside;
        public AuthoredValues partner;

        public static int awakeCount;
        public static int awakeCountValue;
        public static string awakeTitle;
        public static int awakePathLength;
        public static bool awakeChildSet;

        void Awake()
        {
            awakeCount++;
            awakeCountValue = count;
            awakeTitle = title;
            awakePathLength = path != null ? path.Count : -1;
            awakeChildSet = child != null;
        }
    }

    public class SettingsAsset : ScriptableObject
    {
        public int level = 3;
        public string label = "settings";
    }

    public class NotAScript
    {
        public int number;
    }
}
