// Shows its texture as it is: unlit, both sides.
Shader "Test/ShowTexture" {
    Properties { _MainTex ("Base", 2D) = "white" {} }
    SubShader { Pass { Cull Off SetTexture [_MainTex] { combine texture } } }
}
