// The source with full green added.
Shader "Test/AddGreen" {
    Properties { _MainTex ("Source", 2D) = "white" {} }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            SetTexture [_MainTex] { constantColor (0,1,0,0) combine texture + constant, texture }
        }
    }
}
