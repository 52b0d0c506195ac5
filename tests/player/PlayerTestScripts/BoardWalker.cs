using FenraEngine;

// Walks the board one cell a second in the fixed step, from the cell it stands on in the way its yaw faces. At each
// cell centre it turns to an arrow lying there, then right for as long as the fence is ahead. A walker that walks
// off the floor falls: once clear of the board's edge it becomes a rigid body, pushed on along its way, and is
// destroyed a second later. It logs every cell it reaches and each step of its fall.
public class BoardWalker : MonoBehaviour
{
    // Cells a second.
    public float speed = 1;
    // How far past the last cell's centre the walker is clear of the board and starts to fall.
    public float fallDistance = 0.8f;
    public float lifeAfterFall = 1;

    private int m_X;
    private int m_Z;
    private int m_Direction;
    private float m_Progress;
    private bool m_Falling;
    private bool m_LoggedBelow;
    private float m_FellAt;

    private void Start()
    {
        m_X = SceneBoard.CellX(transform.position);
        m_Z = SceneBoard.CellZ(transform.position);
        m_Direction = BoardDirection.FromYaw(transform.eulerAngles.y);
        ChooseWay();
    }

    private void FixedUpdate()
    {
        if (m_Falling)
        {
            if (!m_LoggedBelow && transform.position.y < -1)
            {
                m_LoggedBelow = true;
                Debug.Log("walker below -1 after " + (Time.fixedTime - m_FellAt).ToString("0.00") + " s");
            }
            return;
        }
        m_Progress += speed * Time.fixedDeltaTime;
        SceneBoard board = SceneBoard.current;
        bool ahead = board != null && board.IsFloor(m_X + BoardDirection.StepX(m_Direction),
                                                    m_Z + BoardDirection.StepZ(m_Direction));
        if (!ahead && m_Progress >= fallDistance)
        {
            Fall();
            return;
        }
        if (m_Progress >= 1)
        {
            m_Progress -= 1;
            m_X += BoardDirection.StepX(m_Direction);
            m_Z += BoardDirection.StepZ(m_Direction);
            Debug.Log("walker cell " + m_X + " " + m_Z);
            ChooseWay();
        }
        Vector3 centre = new Vector3(m_X, transform.position.y, m_Z);
        transform.position = centre + BoardDirection.Step(m_Direction) * m_Progress;
    }

    // At a cell centre: an arrow here sets the way, and the fence turns the walker right until it is clear.
    private void ChooseWay()
    {
        SceneBoard board = SceneBoard.current;
        if (board == null)
            return;
        SceneArrow arrow = board.GetArrow(m_X, m_Z);
        if (arrow != null)
            m_Direction = arrow.direction;
        for (int turns = 0; turns < 4 && board.IsFenced(m_X, m_Z, m_Direction); ++turns)
            m_Direction = BoardDirection.TurnRight(m_Direction);
        transform.rotation = Quaternion.Euler(0, BoardDirection.Yaw(m_Direction), 0);
    }

    private void Fall()
    {
        m_Falling = true;
        m_FellAt = Time.fixedTime;
        Debug.Log("walker left the board at " + m_FellAt.ToString("0.00") + " s");
        Rigidbody body = gameObject.AddComponent<Rigidbody>();
        body.velocity = BoardDirection.Step(m_Direction) * speed;
        Destroy(gameObject, lifeAfterFall);
    }

    private void OnDestroy()
    {
        if (m_Falling)
            Debug.Log("walker gone after " + (Time.fixedTime - m_FellAt).ToString("0.00") + " s");
    }
}
