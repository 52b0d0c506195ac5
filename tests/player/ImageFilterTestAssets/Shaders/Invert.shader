// The source's colour inverted, its alpha kept.
Shader "Test/Invert" {
    Properties { _MainTex ("Source", 2D) = "white" {} }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            SetTexture [_MainTex] { combine one - texture, texture }
        }
    }
}
