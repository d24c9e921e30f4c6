#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Traced {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            Traced::Traced { source: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
        }
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            #[allow(deprecated)]
            match self {
                Traced::Traced { source: source, .. } => {
                    use ::faultline::__private21::FaultlineProvide as _;
                    source.faultline_provide(request);
                }
            }
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Traced {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Traced::Traced { source } => __formatter.write_str("traced"),
        }
    }
}

