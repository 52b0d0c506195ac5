using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One hit of a ray or sweep query. The engine writes the value fields as they are and stores the collider
    // as a reference; the layout is checked against the engine's when the assembly loads.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private int m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;

        public Vector3 point
        {
            get { return m_Point; }
            set { m_Point = value; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
            set { m_Normal = value; }
        }

        // The weights of the hit triangle's three corners.
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3((float)(1.0 - ((double)m_UV.y + (double)m_UV.x)), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.x, value.y); }
        }

        public float distance
        {
            get { return m_Distance; }
            set { m_Distance = value; }
        }

        public int triangleIndex
        {
            get { return m_FaceID; }
        }

        public Vector2 textureCoord
        {
            get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 0); }
        }

        public Vector2 textureCoord2
        {
            get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 1); }
        }

        public Vector2 textureCoord1
        {
            get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 1); }
        }

        // The second texture coordinate placed in the lightmap of the collider's renderer; a collider without a
        // renderer gives the coordinate as it is.
        public Vector2 lightmapCoord
        {
            get
            {
                Vector2 coord = CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 1);
                if (m_Collider.renderer != null)
                {
                    Vector4 tilingOffset = m_Collider.renderer.lightmapTilingOffset;
                    coord.x = (float)((double)coord.x * tilingOffset.x + tilingOffset.z);
                    coord.y = (float)((double)coord.y * tilingOffset.y + tilingOffset.w);
                }
                return coord;
            }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Rigidbody rigidbody
        {
            get { return m_Collider != null ? m_Collider.attachedRigidbody : null; }
        }

        // The hit body's transform when the collider belongs to one, else the collider's own.
        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                if (m_Collider != null)
                    return m_Collider.transform;
                return null;
            }
        }

        private static Vector2 CalculateRaycastTexCoord(Collider collider, Vector2 uv, Vector3 point, int face,
                                                        int textureCoordinateSet)
        {
            Vector2 result = new Vector2();
            INTERNAL_CALL_CalculateRaycastTexCoord(out result, collider, ref uv, ref point, face,
                                                   textureCoordinateSet);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_CalculateRaycastTexCoord(out Vector2 result, Collider collider,
                                                                          ref Vector2 uv, ref Vector3 point,
                                                                          int face, int textureCoordinateSet);
    }

    // One contact point of a collision, seen from the receiving side.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Collider m_ThisCollider;
        internal Collider m_OtherCollider;

        public Vector3 point
        {
            get { return m_Point; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
        }

        public Collider thisCollider
        {
            get { return m_ThisCollider; }
        }

        public Collider otherCollider
        {
            get { return m_OtherCollider; }
        }
    }

    // The other side of a collision, made by the engine for each script method that takes one; enumerating it
    // yields its contact points.
    public class Collision : IEnumerable
    {
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;

        public Collision()
        {
        }

        // The other side's velocity minus the receiver's.
        public Vector3 relativeVelocity
        {
            get { return m_RelativeVelocity; }
        }

        public Vector3 impactVelocity
        {
            get { return m_RelativeVelocity; }
        }

        public Vector3 zeroVelocity
        {
            get { return new Vector3(0.0f, 0.0f, 0.0f); }
        }

        public Rigidbody rigidbody
        {
            get { return m_Rigidbody; }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Transform transform
        {
            get { return m_Rigidbody != null ? m_Rigidbody.transform : m_Collider.transform; }
        }

        public GameObject gameObject
        {
            get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
        }

        public Component other
        {
            get { return m_Rigidbody != null ? (Component)m_Rigidbody : m_Collider; }
        }

        // The one array of this collision, not a copy.
        public ContactPoint[] contacts
        {
            get { return m_Contacts; }
        }

        public virtual IEnumerator GetEnumerator()
        {
            return m_Contacts.GetEnumerator();
        }
    }

    // A shape a character controller's move touched.
    public class ControllerColliderHit
    {
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        // 16 bits, which the engine leaves 0.
        internal short m_Flagged;

        public ControllerColliderHit()
        {
        }

        public CharacterController controller
        {
            get { return m_Controller; }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Rigidbody rigidbody
        {
            get { return m_Collider.attachedRigidbody; }
        }

        public GameObject gameObject
        {
            get { return m_Collider.gameObject; }
        }

        public Transform transform
        {
            get { return m_Collider.transform; }
        }

        public Vector3 point
        {
            get { return m_Point; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
        }

        public Vector3 moveDirection
        {
            get { return m_MoveDirection; }
        }

        public float moveLength
        {
            get { return m_MoveLength; }
        }

        public bool flagged
        {
            get { return m_Flagged != 0; }
            set { m_Flagged = (short)(value ? 1 : 0); }
        }
    }
}
