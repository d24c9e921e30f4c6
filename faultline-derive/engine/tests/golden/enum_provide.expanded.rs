#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Provide {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            Provide::A { source: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            Provide::B { inner: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            Provide::C { inner: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            Provide::D { .. } => ::core::option::Option::None,
            Provide::E { .. } => ::core::option::Option::None,
            Provide::F { 0: source, .. } => ::core::option::Option::Some(source.as_ref()? .as_dyn_error()),
        }
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            #[allow(deprecated)]
            match self {
                Provide::A { backtrace: backtrace, source: source, .. } => {
                    use ::faultline::__private21::FaultlineProvide as _;
                    source.faultline_provide(request);
                    request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
                }
                Provide::B { inner: source, .. } => {
                    use ::faultline::__private21::FaultlineProvide as _;
                    source.faultline_provide(request);
                }
                Provide::C { trace: backtrace, .. } => {
                    request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
                }
                Provide::D { .. } => {}
                Provide::E { trace: backtrace, .. } => {
                    if let ::core::option::Option::Some(backtrace) = backtrace {
                        request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
                    }
                }
                Provide::F { 1: backtrace, 0: source, .. } => {
                    use ::faultline::__private21::FaultlineProvide as _;
                    if let ::core::option::Option::Some(source) = source {
                        source.faultline_provide(request);
                    }
                    request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
                }
            }
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Provide {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Provide::A { source, backtrace } => __formatter.write_str("a"),
            Provide::B { inner } => __formatter.write_str("b"),
            Provide::C { inner, trace } => __formatter.write_str("c"),
            Provide::D {} => __formatter.write_str("d"),
            Provide::E { trace } => __formatter.write_str("e"),
            Provide::F(_0, _1) => __formatter.write_str("f"),
        }
    }
}

